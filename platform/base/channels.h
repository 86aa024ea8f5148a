#pragma once
// Numbered channels: every open file or device has one, taken from
// free-channel just before the open, and close-all ends them together.
#include <map>
#include <memory>
#include <string>

namespace dorvane {

class Channel {
 public:
  virtual ~Channel() = default;
  virtual void close() {}
};

class ChannelTable {
 public:
  // The lowest channel number not in use, counting from 1.
  int free_channel() const;
  // Puts an opened channel under number ch (which must be free) and returns it.
  template <class T>
  T& attach(int ch, std::unique_ptr<T> channel) {
    T& ref = *channel;
    open_[ch] = std::move(channel);
    return ref;
  }
  Channel* get(int ch) const;
  template <class T>
  T* get_as(int ch) const {
    return dynamic_cast<T*>(get(ch));
  }
  void close(int ch);
  void close_all();
  // Takes the channel out of the table without closing it; null when it is
  // not there.
  std::unique_ptr<Channel> release(const Channel* channel);
  bool in_use(int ch) const { return open_.count(ch) != 0; }

 private:
  std::map<int, std::unique_ptr<Channel>> open_;
};

}  // namespace dorvane
