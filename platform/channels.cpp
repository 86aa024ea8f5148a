/*
 * Keeps the open channels in a map ordered by number, so close_all ends them lowest first.
 */
#include "platform/channels.h"

namespace dorvane {

int ChannelTable::free_channel() const {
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
  // Taken out before close() runs, so the number is already free and the entry cannot be closed
  // twice.
  std::unique_ptr<Channel> channel = std::move(it->second);
  open_.erase(it);
  channel->close();
}

void ChannelTable::close_all() {
  while (!open_.empty()) close(open_.begin()->first);
}

}  // namespace dorvane
