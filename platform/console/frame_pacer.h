#pragma once
// When the display is drawn in the user's terminal. While bytes keep
// arriving a frame is drawn at most once an interval (60 a second), so that
// what a fast board sends in many small pieces is drawn as a few screens, not
// piece by piece. A frame is due at once after a key was typed (its echo is
// never held back) and when nothing has been drawn for an interval.
#include <algorithm>
#include <chrono>

namespace dorvane {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::microseconds(16667);

  explicit FramePacer(Clock::duration interval = kInterval) : interval_(interval) {}

  // How long to go on collecting before the next frame, in whole
  // milliseconds rounded up; 0 when it is due now.
  int wait_ms(Clock::time_point now) const {
    if (hurry_ || now - last_ >= interval_) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_ + interval_ - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
  }
  // Due a quarter of an interval ago, or hurried: not to be put off.
  bool late(Clock::time_point now) const { return hurry_ || now - last_ >= interval_ + interval_ / 4; }
  Clock::duration interval() const { return interval_; }
  // When the next frame is due (the past when it is due now).
  Clock::time_point due() const { return hurry_ ? last_ : last_ + interval_; }
  // The next frame is due at once.
  void hurry() { hurry_ = true; }
  void drawn(Clock::time_point now) {
    last_ = now;
    hurry_ = false;
  }

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
  bool hurry_ = true;  // the first frame
};

}  // namespace dorvane
