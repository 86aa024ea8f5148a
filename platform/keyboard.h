#pragma once
// The keyboard: poll-key delivers "" (no key), one byte for an ordinary key,
// or byte 0 + the PC scan code for function, Alt and cursor keys.
#include <deque>
#include <string>
#include <string_view>

namespace dorvane {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // poll-key: never blocks.
  std::string poll_key();
  // Bytes put into the keyboard buffer as if typed (the cursor position report).
  void inject(std::string_view bytes);
  // A descriptor that becomes readable when a key may be waiting, or -1.
  virtual int fd() const { return -1; }
  // While a key is half decoded (a lone ESC), how long to wait before deciding; -1 none.
  virtual int decode_timeout_ms() const { return -1; }
  // True when keys are waiting to be polled without blocking.
  virtual bool ready() const { return !injected_.empty(); }
  // True when no key can ever arrive again (keyboard gone).
  virtual bool closed() const { return false; }
  // Keys typed so far (the bytes put in by inject() are not typed).
  unsigned long typed() const { return typed_; }

 protected:
  virtual std::string read_key() = 0;

 private:
  std::deque<char> injected_;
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
