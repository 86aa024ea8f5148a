/*
 * Packs waiting keys into one byte string: pushes append at the back, pops move head_ forward, and
 * compact() later drops the bytes already passed. keys_ counts keys, not bytes, and the limit
 * applies to that count.
 */
#include "platform/dos/type_ahead.h"

#include <algorithm>

namespace dorvane {

bool TypeAhead::push(std::string_view key) {
  if (key.empty()) return true;
  if (keys_ >= limit_) return false;
  if (key.size() == 1 && key[0] != '\0') {
    bytes_ += key[0];
  } else {
    // The length has to fit the single byte written below; a three-byte key is stored as 0, 3 and
    // its bytes.
    key = key.substr(0, 255);
    bytes_ += '\0';
    bytes_ += static_cast<char>(key.size());
    bytes_ += key;
  }
  ++keys_;
  return true;
}

size_t TypeAhead::push_bytes(std::string_view keys) {
  const size_t kept = std::min(keys.size(), limit_ - std::min(limit_, keys_));
  bytes_.append(keys.data(), kept);
  keys_ += kept;
  return kept;
}

std::string TypeAhead::pop() {
  if (keys_ == 0) return "";
  std::string key;
  if (bytes_[head_] != '\0') {
    key.assign(1, bytes_[head_]);
    head_ += 1;
  } else {
    const auto length = static_cast<unsigned char>(bytes_[head_ + 1]);
    key.assign(bytes_, head_ + 2, length);
    head_ += 2 + length;
  }
  --keys_;
  compact();
  return key;
}

// n counts bytes and keys at once, since each key taken here is one byte. A 0 marker ends the run
// and leaves that key for pop().
std::string TypeAhead::pop_bytes(size_t max, char stop) {
  size_t n = 0;
  while (n < max && n < keys_ && bytes_[head_ + n] != '\0' && bytes_[head_ + n] != stop) ++n;
  std::string keys(bytes_, head_, n);
  head_ += n;
  keys_ -= n;
  compact();
  return keys;
}

void TypeAhead::compact() {
  // What has been popped goes once it is most of the buffer: each byte is
  // moved at most once on average.
  if (keys_ == 0) {
    bytes_.clear();
    head_ = 0;
  } else if (head_ >= 4096 && head_ * 2 >= bytes_.size()) {
    bytes_.erase(0, head_);
    head_ = 0;
  }
}

}  // namespace dorvane
