/*
 * Merges typed keys and the driver's answers into one stream of keys. Keys set aside by gather()
 * go out before new ones from read_key(), and an answer starts only when both have nothing.
 * answer_used_ and answer_keys_ change together as an answer goes out byte by byte.
 */
#include "platform/keyboard.h"

namespace dorvane {
namespace {

// The length is given because a plain literal would end at the leading zero byte.
const std::string kAltX("\0\x2d", 2);

}  // namespace

std::string Keyboard::poll_key() {
  auto answer_key = [this] {
    std::string key(1, answers_.front()[answer_used_++]);
    --answer_keys_;
    if (answer_used_ == answers_.front().size()) {
      answers_.pop_front();
      answer_used_ = 0;
    }
    return key;
  };
  if (answer_used_ > 0) return answer_key();
  if (!typed_ahead_.empty()) {
    std::string key = std::move(typed_ahead_.front());
    typed_ahead_.pop_front();
    return key;
  }
  std::string key = read_key();
  if (!key.empty()) {
    ++typed_;
    return key;
  }
  if (answers_.empty()) return key;
  return answer_key();
}

void Keyboard::inject(std::string_view answer) {
  // With 8 keys waiting an answer of 7 still fits; one of 8 is dropped whole.
  if (answer.empty() || answer_keys_ + answer.size() > kBufferKeys) return;
  answers_.emplace_back(answer);
  answer_keys_ += answer.size();
}

bool Keyboard::gather() {
  bool exit_key = false;
  for (std::string key = read_key(); !key.empty(); key = read_key()) {
    if (key == kAltX) exit_key = true;
    if (typed_ahead_.size() < kBufferKeys || key == kAltX) typed_ahead_.push_back(std::move(key));
  }
  return exit_key;
}

std::string QueueKeyboard::read_key() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace dorvane
