#pragma once
// Keys from a queue: a keyboard a test or a benchmark types on.
#include <deque>
#include <string>
#include <utility>

#include "platform/dos/keyboard.h"

namespace dorvane {

class QueueKeyboard : public Keyboard {
 public:
  using Keyboard::Keyboard;
  void push(std::string key) { keys_.push_back(std::move(key)); }
  bool empty() const { return keys_.empty(); }
  bool ready() const override { return Keyboard::ready() || !keys_.empty(); }

 protected:
  std::string read_key() override {
    if (keys_.empty()) return "";
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<std::string> keys_;
};

}  // namespace dorvane
