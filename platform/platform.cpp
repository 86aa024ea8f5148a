#include "platform/platform.h"

#include <poll.h>

#include <cerrno>

namespace dorvane {

void Platform::idle(WakeOn wake) {
  console.refresh();
  if (idle_hook) {
    if (!idle_hook(wake)) throw Deadlock{"nothing can arrive"};
    return;
  }
  if (keyboard && keyboard->ready()) return;
  pollfd fds[2];
  nfds_t n = 0;
  if (keyboard && keyboard->fd() >= 0 && !keyboard->closed()) fds[n++] = {keyboard->fd(), POLLIN, 0};
  if (wake == WakeOn::KeysAndLine && link && link->fd() >= 0 && !link->hung_up())
    fds[n++] = {link->fd(), POLLIN, 0};
  int timeout = keyboard ? keyboard->decode_timeout_ms() : -1;
  if (n == 0 && timeout < 0) timeout = 1000;  // nothing to watch: sleep, never spin
  while (poll(fds, n, timeout) < 0 && errno == EINTR) {
  }
}

}  // namespace dorvane
