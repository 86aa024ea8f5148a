#pragma once
// Undoes the marking of a terminal line read with PARMRK: a received 0xFF
// arrives as 0xFF 0xFF, a byte with a framing error or a break as
// 0xFF 0x00 and the byte. Sequences cut by a read's end carry over.
#include <string>
#include <string_view>

namespace dorvane {

class MarkedInput {
 public:
  // Appends the data bytes of raw to out; true when a line error was in it
  // (its byte is dropped).
  bool decode(std::string_view raw, std::string& out);

 private:
  enum class State { Data, AfterMark, AfterMarkZero } state_ = State::Data;
};

}  // namespace dorvane
