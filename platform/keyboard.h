#pragma once
// The keyboard: poll-key delivers "" (no key), one byte for an ordinary key,
// or byte 0 + the PC scan code for function, Alt and cursor keys.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace dorvane {

class Keyboard {
 public:
  // The DOS keyboard buffer's size in keys. Type-ahead gathered while a
  // write waits and the ANSI driver's answers each get that much room.
  static constexpr size_t kBufferKeys = 15;

  virtual ~Keyboard() = default;
  // poll-key: never blocks. Typed keys come before the driver's answers,
  // but an answer once begun is finished first, so the game never gets a
  // typed key in the middle of one.
  std::string poll_key();
  // An answer of the ANSI driver (the cursor position report), put into the
  // keyboard buffer as if typed. It is kept only when it fits whole beside
  // the answers still waiting, as in the DOS buffer; otherwise dropped. An
  // answer is 8 keys (ESC [ rr ; cc R), so whatever a board floods us
  // with, what waits is the rest of the answer being typed and one more.
  void inject(std::string_view answer);
  size_t answer_keys_waiting() const { return answer_keys_; }
  // Reads the keys that have come into the type-ahead (at most kBufferKeys
  // are kept, as DOS did) without handing them out: for a wait that cannot
  // serve keys, a write to a line that takes nothing. True when one of them
  // is Alt-X, which is never dropped.
  bool gather();
  // A descriptor that becomes readable when a key may be waiting, or -1.
  virtual int fd() const { return -1; }
  // While a key is half decoded (a lone ESC), how long to wait before deciding; -1 none.
  virtual int decode_timeout_ms() const { return -1; }
  // True when keys are waiting to be polled without blocking.
  virtual bool ready() const { return !answers_.empty() || !typed_ahead_.empty(); }
  // True when no key can ever arrive again (keyboard gone).
  virtual bool closed() const { return false; }
  // Keys typed so far (the bytes put in by inject() are not typed).
  unsigned long typed() const { return typed_; }

 protected:
  virtual std::string read_key() = 0;

 private:
  std::deque<std::string> typed_ahead_;
  std::deque<std::string> answers_;
  size_t answer_keys_ = 0;  // keys of answers_ not yet handed out
  size_t answer_used_ = 0;  // keys of answers_.front() already handed out
  unsigned long typed_ = 0;
};

// Keys from a queue, for tests.
class QueueKeyboard : public Keyboard {
 public:
  void push(std::string key) { keys_.push_back(std::move(key)); }
  bool empty() const { return keys_.empty(); }
  bool ready() const override { return Keyboard::ready() || !keys_.empty(); }

 protected:
  std::string read_key() override;

 private:
  std::deque<std::string> keys_;
};

}  // namespace dorvane
