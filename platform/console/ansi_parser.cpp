#include "platform/console/ansi_parser.h"

#include <algorithm>

#include "platform/console/ansi_parser_feed.h"

namespace dorvane {

namespace {

// Bytes after ESC that open a control string (device control, operating
// system command, start of string, privacy message, application command).
bool OpensText(uint8_t b) { return b == 'P' || b == ']' || b == 'X' || b == '^' || b == '_'; }

// Intermediate bytes; the quotes stay quotes, for the key reassignment.
bool Intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F && b != '"' && b != '\''; }

}  // namespace

void AnsiParser::reset() { state_ = State::Ground; }

void AnsiParser::begin_sequence() {
  seq_.parameters[0] = 0;
  seq_.count = 1;
  length_ = 0;
  spilling_ = false;
  foreign_ = false;
  state_ = State::Parameters;
}

void AnsiParser::feed(std::string_view bytes, Handler& handler) { feed_to(bytes, handler); }

const uint8_t* AnsiParser::sequence_bytes(const uint8_t* p, const uint8_t* end, Handler& handler) {
  if (state_ == State::Text || state_ == State::TextEscape) return text_bytes(p, end);
  if (state_ == State::Escape) {
    if (OpensText(*p)) {
      state_ = State::Text;
      length_ = 0;
      return p + 1;
    }
    if (*p != '[') {
      abandon();  // ESC without "[": dropped, the byte is shown as usual
      return p;
    }
    begin_sequence();
    ++p;
  }
  // The value being read stays in a local until its ";" or the final byte;
  // values past the last slot are read into a scratch value and lost.
  int* slot = spilling_ ? &scratch_ : &seq_.parameters[seq_.count - 1];
  int value = *slot;
  while (p < end) {
    if (length_ >= kMaxSequenceBytes) {
      if (*p == kEsc) break;  // a new sequence begins; read again below
      abandon();              // the byte past the limit goes with the sequence
      return p + 1;
    }
    // Bytes left before the limit: no count is kept byte by byte.
    const uint8_t* const stop = p + std::min(static_cast<size_t>(end - p), kMaxSequenceBytes - length_);
    const uint8_t* const from = p;
    if (state_ == State::Quoted) {
      while (p < stop && *p != kEsc) {
        if (*p++ == quote_) {
          state_ = State::Parameters;
          break;
        }
      }
      length_ += static_cast<size_t>(p - from);
      if (state_ == State::Quoted && p < stop) break;  // ESC: a new sequence begins
      continue;
    }
    while (p < stop) {
      const uint8_t b = *p;
      const unsigned digit = b - static_cast<unsigned>('0');
      if (digit < 10) {
        value = std::min(AnsiSequence::kLargest, value * 10 + static_cast<int>(digit));
        ++p;
        continue;
      }
      if (b == ';') {
        *slot = value;
        value = 0;
        if (seq_.count < AnsiSequence::kMaxParameters) {
          slot = &seq_.parameters[seq_.count++];
        } else {
          spilling_ = true;
          slot = &scratch_;
        }
        ++p;
        continue;
      }
      ++p;
      if (b == '=' || b == '?') continue;
      if (b == '<' || b == '>' || Intermediate(b)) {
        foreign_ = true;
        continue;
      }
      if (b == '"' || b == '\'') {
        quote_ = b;
        state_ = State::Quoted;
        break;
      }
      *slot = value;
      // ESC (a new sequence) or a control byte (which acts) ends the
      // sequence unfinished and is read again as ordinary output.
      if (b < 0x20) {
        abandon();
        return p - 1;
      }
      seq_.final = b;
      state_ = State::Ground;
      if (!foreign_) handler.sequence(seq_);
      return p;
    }
    length_ += static_cast<size_t>(p - from);
  }
  *slot = value;
  if (p < end) abandon();  // stopped at an ESC: it begins the next sequence
  return p;
}

// A control string shows nothing and ends at ESC \ or BEL; an ESC before
// any other byte begins a new sequence there. One longer than the limit
// ends, and what follows is drawn again (a stray ESC ] cannot hide the rest
// of the session).
const uint8_t* AnsiParser::text_bytes(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    const uint8_t b = *p;
    if (state_ == State::TextEscape) {
      if (b == '\\') {
        abandon();
        return p + 1;
      }
      state_ = State::Escape;
      return p;
    }
    if (b == 7) {
      abandon();
      return p + 1;
    }
    if (b == kEsc) {
      state_ = State::TextEscape;
    } else if (++length_ > kMaxSequenceBytes) {
      abandon();
      return p;
    }
    ++p;
  }
  return p;
}

}  // namespace dorvane
