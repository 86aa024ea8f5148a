#pragma once
// What the board sent as a reader wants it in a file: escape sequences taken
// out, code page 437 as UTF-8, one line of text per line on the screen.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/ansi_parser.h"

namespace dorvane {

class LogText : private AnsiParser::Handler {
 public:
  // The text for these bytes; a sequence or line end split between two
  // calls comes out whole in the later one.
  std::string convert(std::string_view bytes);
  // A line end still held back at the end of the log.
  std::string finish();

 private:
  void draw(std::string_view run) override;
  void control(uint8_t byte) override;
  void sequence(const AnsiSequence& seq) override;
  // CR LF, CR CR LF, a lone CR and a lone LF each end one line.
  void end_line();
  // Where the screen goes elsewhere (a clear, the cursor placed on another
  // row), what is on the current line ends it; an empty line stays unwritten.
  void break_line();
  void before_text();

  AnsiParser parser_;
  std::string out_;
  bool pending_cr_ = false;
  bool line_has_text_ = false;
};

}  // namespace dorvane
