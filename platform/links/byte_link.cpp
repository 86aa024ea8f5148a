/*
 * Pushes bytes out to a descriptor that may take them slowly. write_all offers what is left to put
 * and, when nothing is taken, lets await_room wait or raise the timeout. Waits go through
 * room_wait_ when one is set, otherwise through a plain poll.
 */
#include "platform/links/byte_link.h"

#include <poll.h>

#include <cerrno>

#include "platform/base/run_time_error.h"

namespace dorvane {
namespace {

// poll ignores a negative fd, so with -1 this just sleeps for timeout_ms.
void WaitOn(int fd, int timeout_ms) {
  pollfd room{fd, POLLOUT, 0};
  poll(&room, 1, timeout_ms);
}

}  // namespace

void ByteLink::await_room(int fd, Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) raise_error(kDeviceTimeout);
  int ms = static_cast<int>(std::min<long long>(left, 1000));
  room_wait_ ? room_wait_(fd, ms) : WaitOn(fd, ms);
}

void ByteLink::pause(int ms) { room_wait_ ? room_wait_(-1, ms) : WaitOn(-1, ms); }

bool ByteLink::write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit, Put put,
                         const std::function<void()>& before) {
  auto deadline = Clock::now() + stall_limit;
  while (!bytes.empty()) {
    if (before) before();
    const ssize_t sent = put(fd, bytes.data(), bytes.size());
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      // Each progress starts the limit afresh, so a slow line may take longer than stall_limit in
      // all.
      deadline = Clock::now() + stall_limit;
    } else if (sent == 0 || errno == EAGAIN) {
      await_room(fd, deadline);  // at most a second: `before` looks again
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace dorvane
