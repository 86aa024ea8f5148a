#pragma once
// Small text helpers for the game's screens.
#include <string>

namespace gamesim {

// 1234567 -> "1,234,567".
inline std::string Commas(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// Right-aligned in a field of width w.
inline std::string Right(const std::string& s, size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
// Left-aligned in a field of width w.
inline std::string Left(const std::string& s, size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

inline constexpr const char* kCrLf = "\r\n";

}  // namespace gamesim
