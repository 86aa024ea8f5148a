/*
 * Merges typed keys and the driver's answers into one stream of keys. take_in sorts what
 * read_plain_keys and read_key deliver into the type-ahead or the count of Alt-X keys, while
 * inject queues answers apart. poll_key then serves an answer already begun, Alt-X, typed keys and
 * new answers, in that order.
 */
#include "platform/dos/keyboard.h"

namespace dorvane {
namespace {

// The length is given because the key starts with a zero byte, which would otherwise end the
// string at once.
const std::string kAltX("\0\x2d", 2);
// Keys read in at one look: a keyboard that never stops sending (a file
// as input) still lets the caller go on.
constexpr size_t kKeysPerLook = 64 * 1024;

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
  take_in();
  if (exit_keys_ > 0) {
    --exit_keys_;
    return kAltX;
  }
  if (!typed_ahead_.empty()) {
    std::string key = typed_ahead_.pop();
    if (typed_ahead_.empty()) refusing_ = false;
    return key;
  }
  if (answers_.empty()) return "";
  return answer_key();
}

std::string Keyboard::take_ordinary_keys(size_t max) {
  if (answer_used_ > 0 || exit_keys_ > 0 || unread_) return "";
  std::string keys = typed_ahead_.pop_bytes(max, '\x1b');
  if (typed_ahead_.empty()) refusing_ = false;
  return keys;
}

void Keyboard::inject(std::string_view answer) {
  if (answer.empty() || answer_keys_ + answer.size() > kBufferKeys) return;
  answers_.emplace_back(answer);
  answer_keys_ += answer.size();
}

void Keyboard::take_in() {
  // Stays set if the loop runs to its bound, so take_ordinary_keys holds back until a later look
  // has reached the last key.
  unread_ = true;
  for (size_t looked = 0; looked < kKeysPerLook;) {
    // A paste is mostly runs of plain keys: taken a run at a time.
    if (const std::string run = read_plain_keys(kKeysPerLook - looked); !run.empty()) {
      looked += run.size();
      typed_ += run.size();
      if (typed_ahead_.push_bytes(run) < run.size()) refuse();
      continue;
    }
    const std::string key = read_key();
    if (key.empty()) {
      unread_ = false;
      return;
    }
    ++looked;
    ++typed_;
    if (key == kAltX) {
      ++exit_keys_;  // never refused
    } else if (!typed_ahead_.push(key)) {
      refuse();
    }
  }
}

void Keyboard::refuse() {
  // One notice for each time it fills: refusing_ is cleared only when the type-ahead has been
  // emptied.
  if (refusing_) return;
  refusing_ = true;
  notice_ = "\r\nToo many keys typed ahead (" + std::to_string(typed_ahead_.limit()) +
            " waiting): the keys typed after them were refused.\r\n";
}

bool Keyboard::gather() {
  take_in();
  if (exit_keys_ == 0) return false;
  exit_keys_ = 0;
  return true;
}

}  // namespace dorvane
