/*
 * Follows telnet framing byte by byte and keeps its state between calls, so a command may be split
 * across reads at any point. Ordinary bytes go on as slices of the wire, while a subnegotiation
 * gathers in held_ and is passed in one piece or dropped when it ends.
 */
#include "platform/links/telnet_gate.h"

#include "platform/links/telnet_codec.h"

namespace dorvane {

using namespace telnet_command;

void TelnetGate::feed(std::string_view wire, const std::function<void(std::string_view)>& pass,
                      const std::function<bool(unsigned char)>& enabled) {
  static constexpr char kIacByte = static_cast<char>(kIac);
  size_t start = 0;  // wire[start, i) passes unchanged
  auto flush = [&](size_t end) {
    if (end > start) pass(wire.substr(start, end - start));
    start = end;
  };
  for (size_t i = 0; i < wire.size(); ++i) {
    const auto byte = static_cast<unsigned char>(wire[i]);
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          flush(i);
          start = i + 1;
          state_ = State::kIac;
        }
        break;
      case State::kIac:
        if (byte == kSb) {
          start = i + 1;
          state_ = State::kSbOption;
          break;
        }
        // The held IAC may have come with an earlier read, so it is passed from a constant; this
        // byte then leads the next slice.
        pass(std::string_view(&kIacByte, 1));
        start = i;
        state_ = byte == kWill || byte == kWont || byte == kDo || byte == kDont ? State::kOption : State::kData;
        break;
      // Taken unseen, so an option byte of 255 is not mistaken for IAC.
      case State::kOption: state_ = State::kData; break;
      case State::kSbOption:
        flush(i);
        start = i + 1;
        keep_ = enabled(byte);
        held_ = {kIacByte, static_cast<char>(kSb), static_cast<char>(byte)};
        state_ = State::kBody;
        break;
      case State::kBody:
        start = i + 1;
        if (byte == kIac) {
          state_ = State::kBodyIac;
        } else {
          held_ += static_cast<char>(byte);
        }
        break;
      case State::kBodyIac:
        start = i + 1;
        if (byte == kIac) {
          held_ += {kIacByte, kIacByte};
          state_ = State::kBody;
          break;
        }
        if (byte == kSe) {
          if (keep_) pass(held_ + kIacByte + static_cast<char>(kSe));
          state_ = State::kData;
        } else {
          // Any other command ends the subnegotiation and is then read as
          // a command, as libtelnet reads it: IAC held again, this byte next.
          if (keep_) pass(held_);
          state_ = State::kIac;
          // At i = 0 this wraps around, and the loop's ++i brings it back to 0.
          --i;
        }
        held_.clear();
        break;
    }
    // The 3 are IAC, SB and the option. Cutting back each time keeps held_ small however long the
    // body runs, and keep_ stays false until the next subnegotiation.
    if (held_.size() > 3 + kLongestBody) {
      keep_ = false;
      held_.resize(3);  // dropped: only its end is still to be found
    }
  }
  flush(wire.size());
}

}  // namespace dorvane
