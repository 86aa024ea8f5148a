/*
 * Keeps open channels by number and owns them; one leaves either closed and destroyed, or handed
 * to the caller still open.
 */
#include "platform/base/channels.h"

namespace dorvane {

int ChannelTable::free_channel() const {
  // With 1 and 3 open, this gives 2.
  int ch = 1;
  while (open_.count(ch)) ++ch;
  return ch;
}

Channel* ChannelTable::get(int ch) const {
  auto it = open_.find(ch);
  return it == open_.end() ? nullptr : it->second.get();
}

void ChannelTable::close(int ch) {
  auto it = open_.find(ch);
  if (it == open_.end()) return;
  std::unique_ptr<Channel> channel = std::move(it->second);
  // Erased first, so the number is already free while the channel closes.
  open_.erase(it);
  channel->close();
}

std::unique_ptr<Channel> ChannelTable::release(const Channel* channel) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->second.get() != channel) continue;
    std::unique_ptr<Channel> taken = std::move(it->second);
    open_.erase(it);
    return taken;
  }
  return nullptr;
}

// Starts again from begin() each time, since close() erases that entry.
void ChannelTable::close_all() {
  while (!open_.empty()) close(open_.begin()->first);
}

}  // namespace dorvane
