#include "platform/ansi_parser.h"

#include <algorithm>

namespace dorvane {

namespace {
constexpr uint8_t kEsc = 27;
}

void AnsiParser::reset() { state_ = State::Ground; }

void AnsiParser::begin_sequence() {
  seq_ = AnsiSequence{};
  length_ = 0;
  spilling_ = false;
  state_ = State::Parameters;
}

void AnsiParser::feed(std::string_view bytes, Handler& handler) {
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (state_ != State::Ground) {
      if (sequence_byte(b, handler)) {
        ++i;
        continue;
      }
      // Not part of the sequence: it is read again as ordinary output.
    }
    if (b == kEsc) {
      state_ = State::Escape;
      ++i;
      continue;
    }
    if (IsControl(b)) {
      handler.control(b);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < n) {
      const auto c = static_cast<uint8_t>(bytes[end]);
      if (c == kEsc || IsControl(c)) break;
      ++end;
    }
    handler.draw(bytes.substr(i, end - i));
    i = end;
  }
}

bool AnsiParser::sequence_byte(uint8_t b, Handler& handler) {
  if (state_ == State::Escape) {
    if (b == '[') {
      begin_sequence();
      return true;
    }
    abandon();  // ESC without "[": dropped, the byte is shown as usual
    return false;
  }
  if (b == kEsc) {  // a new sequence begins before this one ended
    abandon();
    return false;
  }
  if (++length_ > kMaxSequenceBytes) {
    abandon();
    return true;
  }
  if (state_ == State::Quoted) {
    if (b == quote_) state_ = State::Parameters;
    return true;
  }
  // Values past the last slot are read into a scratch value and lost.
  int& value = spilling_ ? scratch_ : seq_.parameters[seq_.count - 1];
  if (b >= '0' && b <= '9') {
    value = std::min(AnsiSequence::kLargest, value * 10 + (b - '0'));
    return true;
  }
  switch (b) {
    case ';':
      if (seq_.count < AnsiSequence::kMaxParameters) {
        ++seq_.count;
      } else {
        spilling_ = true;
        scratch_ = 0;
      }
      return true;
    case '=':
    case '?':
      return true;
    case '"':
    case '\'':
      quote_ = b;
      state_ = State::Quoted;
      return true;
    default:
      break;
  }
  if (b < 0x20) {  // a control byte ends the sequence unfinished and acts
    abandon();
    return false;
  }
  seq_.final = b;
  state_ = State::Ground;
  handler.sequence(seq_);
  return true;
}

}  // namespace dorvane
