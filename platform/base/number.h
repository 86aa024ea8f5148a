#pragma once
// The numeric model: every numeric variable is stored as an IEEE single;
// expressions are evaluated in extended precision from the stored values and
// rounded to single only when stored again.
//
//   Single factor = ConfigValue(21);          // stored single
//   Extended bid = floor(price * factor);     // extended arithmetic
//   factor = factor - step;                   // rounded to single on store
//
// Single converts to Extended implicitly, so any arithmetic on Singles runs in
// long double; constructing or assigning a Single is the one rounding point.
#include <cmath>

namespace dorvane {

using Extended = long double;

class Single {
 public:
  constexpr Single() = default;
  constexpr Single(Extended x) : value_(static_cast<float>(x)) {}  // NOLINT: the store
  constexpr operator Extended() const { return value_; }           // NOLINT: the load
  constexpr float stored() const { return value_; }

 private:
  float value_ = 0.0f;
};

// floor(x): the largest integer not above x, in extended precision.
inline Extended floor(Extended x) { return std::floor(x); }

}  // namespace dorvane
