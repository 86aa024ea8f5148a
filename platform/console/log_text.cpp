/*
 * Turns console bytes into plain text by letting the parser call back into draw, control and
 * sequence, which append to out_. A carriage return is held in pending_cr_ until later input
 * settles the line end, so state carries over between calls to convert, and finish releases what
 * is still held.
 */
#include "platform/console/log_text.h"

#include <algorithm>

#include "platform/base/glyphs.h"

namespace dorvane {

namespace {
constexpr uint8_t kFormFeed = 12;
}

std::string LogText::convert(std::string_view bytes) {
  out_.clear();
  parser_.feed(bytes, *this);
  return std::move(out_);
}

std::string LogText::finish() {
  out_.clear();
  if (pending_cr_) end_line();
  return std::move(out_);
}

void LogText::end_line() {
  out_ += '\n';
  pending_cr_ = false;
  line_has_text_ = false;
}

void LogText::break_line() {
  if (pending_cr_ || line_has_text_) end_line();
}

void LogText::before_text() {
  if (pending_cr_) end_line();
  line_has_text_ = true;
}

void LogText::draw(std::string_view run) {
  for (char c : run) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0) continue;  // padding, not text
    if (b == kFormFeed) {  // the board's clear screen
      break_line();
      continue;
    }
    before_text();
    if (b >= 0x20 && b < 0x7F) {
      out_ += c;
    } else {
      out_ += GlyphUtf8(b);
    }
  }
}

void LogText::control(uint8_t byte) {
  switch (byte) {
    // CR CR LF sets the flag twice, and the LF then writes one line end and clears it.
    case '\r': pending_cr_ = true; break;
    case '\n': end_line(); break;
    case '\t':
      before_text();
      out_ += '\t';
      break;
    default: break;  // bell and backspace leave no text
  }
}

void LogText::sequence(const AnsiSequence& seq) {
  switch (seq.final) {
    case 'J':
    case 'H':
    case 'f':
    case 'A':
    case 'B': break_line(); break;
    case 'C':  // ANSI screens step over blanks with the cursor
      before_text();
      // A count of 0 still gives one space, and 200 gives 79.
      out_.append(static_cast<size_t>(std::clamp(seq.at(0), 1, 79)), ' ');
      break;
    default: break;  // colours and the rest change no text
  }
}

}  // namespace dorvane
