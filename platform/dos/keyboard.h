#pragma once
// The keyboard: poll-key delivers "" (no key), one byte for an ordinary key,
// or byte 0 + the PC scan code for function, Alt and cursor keys.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/type_ahead.h"

namespace dorvane {

class Keyboard {
 public:
  // The DOS keyboard buffer's size in keys: the room the ANSI driver's
  // answers get.
  static constexpr size_t kBufferKeys = 15;
  // Typed keys are kept, in order, far beyond any paste; past this many
  // waiting they are refused, and the user is told.
  static constexpr size_t kTypeAheadKeys = 16 * 1024 * 1024;

  explicit Keyboard(size_t type_ahead_keys = kTypeAheadKeys) : typed_ahead_(type_ahead_keys) {}
  virtual ~Keyboard() = default;
  // poll-key: never blocks. Typed keys come before the driver's answers,
  // but an answer once begun is finished first, so the game never gets a
  // typed key in the middle of one. Every key that has come is read first,
  // so that an Alt-X behind a long paste is handed out ahead of it.
  std::string poll_key();
  // The ordinary keys polled next, each one byte, without reading more:
  // at most max, up to the first key that is byte 0, Esc or an extended
  // key; none when an Alt-X or an answer begun would come first, or when
  // the last look left keys unread, an Alt-X perhaps among them.
  std::string take_ordinary_keys(size_t max);
  // An answer of the ANSI driver (the cursor position report), put into the
  // keyboard buffer as if typed. It is kept only when it fits whole beside
  // the answers still waiting, as in the DOS buffer; otherwise dropped. An
  // answer is 8 keys (ESC [ rr ; cc R), so whatever a board floods us
  // with, what waits is the rest of the answer being typed and one more.
  void inject(std::string_view answer);
  size_t answer_keys_waiting() const { return answer_keys_; }
  // Reads the keys that have come into the type-ahead without handing them
  // out: for a wait that cannot serve keys, a write to a line that takes
  // nothing. True when an Alt-X came, which is then taken: the caller ends
  // the program.
  bool gather();
  // Typed keys waiting to be polled.
  size_t typed_keys_waiting() const { return typed_ahead_.size() + exit_keys_; }
  // Once after the type-ahead was full and refused keys: the line that
  // tells the user; "" otherwise.
  std::string take_notice() { return std::exchange(notice_, std::string()); }
  // A descriptor that becomes readable when a key may be waiting, or -1.
  virtual int fd() const { return -1; }
  // While a key is half decoded (a lone ESC), how long to wait before deciding; -1 none.
  virtual int decode_timeout_ms() const { return -1; }
  // True when keys are waiting to be polled without blocking.
  virtual bool ready() const { return !answers_.empty() || typed_keys_waiting() > 0; }
  // True when no key can ever arrive again (keyboard gone).
  virtual bool closed() const { return false; }
  // Keys typed so far (the bytes put in by inject() are not typed).
  unsigned long typed() const { return typed_; }

 protected:
  virtual std::string read_key() = 0;
  // Keys next in line that are each one byte other than 0 and Esc, at most
  // max, read at once; "" leaves them to read_key().
  virtual std::string read_plain_keys(size_t max) {
    (void)max;
    return "";
  }

 private:
  void take_in();
  void refuse();

  TypeAhead typed_ahead_;
  size_t exit_keys_ = 0;   // Alt-X keys read and not yet handed out: they go first
  bool refusing_ = false;  // the type-ahead has been full since the notice
  bool unread_ = false;    // the last look ended at its bound, not at the last key
  std::string notice_;
  std::deque<std::string> answers_;
  size_t answer_keys_ = 0;  // keys of answers_ not yet handed out
  size_t answer_used_ = 0;  // keys of answers_.front() already handed out
  unsigned long typed_ = 0;
};

}  // namespace dorvane
