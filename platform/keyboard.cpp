#include "platform/keyboard.h"

namespace dorvane {

std::string Keyboard::poll_key() {
  if (!injected_.empty()) {
    std::string key(1, injected_.front());
    injected_.pop_front();
    return key;
  }
  std::string key = read_key();
  if (!key.empty()) ++typed_;
  return key;
}

void Keyboard::inject(std::string_view bytes) {
  injected_.insert(injected_.end(), bytes.begin(), bytes.end());
}

std::string QueueKeyboard::read_key() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace dorvane
