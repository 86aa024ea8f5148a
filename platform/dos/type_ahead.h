#pragma once
// The keys typed and not yet polled, in the order typed. A paste of millions
// of keys is held at about a byte a key, and taken from the front in
// constant time however long the queue is.
#include <cstddef>
#include <string>
#include <string_view>

namespace dorvane {

class TypeAhead {
 public:
  explicit TypeAhead(size_t limit_keys) : limit_(limit_keys) {}
  // Keeps a key (one to 255 bytes) at the back; false, the key not kept,
  // when the limit's worth of keys is already waiting.
  bool push(std::string_view key);
  // Keeps keys that are each one byte other than 0, as many as the limit
  // leaves room for; how many were kept.
  size_t push_bytes(std::string_view keys);
  // The oldest key, "" when none waits.
  std::string pop();
  // The oldest keys while each is one byte other than 0 and other than
  // `stop`, at most max of them, taken as their bytes.
  std::string pop_bytes(size_t max, char stop);
  size_t size() const { return keys_; }
  bool empty() const { return keys_ == 0; }
  size_t limit() const { return limit_; }

 private:
  void compact();

  // A key that is one byte other than 0 is that byte; any other is 0, its
  // length, its bytes.
  std::string bytes_;
  size_t head_ = 0;  // bytes_ before this have been popped
  size_t keys_ = 0;
  size_t limit_;
};

}  // namespace dorvane
