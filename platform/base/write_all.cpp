/*
 * Loops over write until the buffer is empty, polling for room when the descriptor would block.
 */
#include "platform/base/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace dorvane {

bool WriteAll(int fd, std::string_view bytes, int room_ms) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n == 0) {
      // A write of 0 sets no errno, so the caller would read a stale one.
      errno = ENOSPC;
      return false;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd room{fd, POLLOUT, 0};
      const int ready = ::poll(&room, 1, room_ms);
      if (ready == 0) {
        errno = ETIMEDOUT;
        return false;
      }
      // After a signal the write is tried again, and a further wait gets the full room_ms.
      if (ready < 0 && errno != EINTR) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace dorvane
