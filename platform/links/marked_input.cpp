#include "platform/links/marked_input.h"

namespace dorvane {

bool MarkedInput::decode(std::string_view raw, std::string& out) {
  constexpr char kMark = '\xff';
  bool line_error = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (state_ == State::Data && c != kMark) {
      // Unmarked data comes in runs: copy each run whole.
      size_t end = raw.find(kMark, i);
      if (end == std::string_view::npos) end = raw.size();
      out.append(raw.substr(i, end - i));
      i = end - 1;
      continue;
    }
    switch (state_) {
      case State::Data:
        if (c == kMark)
          state_ = State::AfterMark;
        else
          out += c;
        break;
      case State::AfterMark:
        if (c == '\0') {
          state_ = State::AfterMarkZero;
          break;
        }
        out += kMark;  // 0xFF 0xFF is one 0xFF; anything else is not a mark
        if (c != kMark) out += c;
        state_ = State::Data;
        break;
      case State::AfterMarkZero:
        line_error = true;  // c is the byte that carried the error
        state_ = State::Data;
        break;
    }
  }
  return line_error;
}

}  // namespace dorvane
