#pragma once
// Received text let through at a modem's pace, so that a board's ANSI
// animations play as they did at the line speed: ten bits to a byte (8N1).
#include <chrono>
#include <cstddef>

namespace dorvane {

class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LinePacer(long bits_per_second);

  // How many of the held bytes are due by now. Time spent with nothing held
  // is no credit: after a pause the first byte goes at once, the rest at pace.
  size_t due(size_t held, Clock::time_point now);
  // When the next held byte falls due (only meaningful while bytes are held).
  Clock::time_point next_due() const { return next_; }

 private:
  Clock::duration per_byte_;
  Clock::time_point next_{};
  bool idle_ = true;
};

}  // namespace dorvane
