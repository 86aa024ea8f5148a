#include "platform/links/telnet_pacing.h"

#include <algorithm>

namespace dorvane {

namespace {
constexpr long kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
}

LinePacer::LinePacer(long bits_per_second)
    : per_byte_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::nanoseconds(1'000'000'000LL * kBitsPerByte / std::max(bits_per_second, 1L)))) {}

size_t LinePacer::due(size_t held, Clock::time_point now) {
  if (held == 0) {
    idle_ = true;
    return 0;
  }
  if (idle_ && next_ < now) next_ = now;
  idle_ = false;
  if (now < next_) return 0;
  size_t n = std::min(held, static_cast<size_t>((now - next_) / per_byte_) + 1);
  next_ += per_byte_ * static_cast<long>(n);
  if (n == held) idle_ = true;  // caught up: nothing owed to the next arrival
  return n;
}

}  // namespace dorvane
