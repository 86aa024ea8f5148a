#include "platform/platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace dorvane {
namespace {

// A keyboard without a descriptor (a test's queue) is looked at this often.
constexpr int kKeyLookMs = 50;

}  // namespace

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


void Platform::adopt_link(ByteLink& l) {
  link = &l;
  l.set_room_wait([this](int fd, int timeout_ms) { await_line_room(fd, timeout_ms); });
}

void Platform::await_line_room(int fd, int timeout_ms) {
  if (keyboard && keyboard->gather()) throw ExitKeyPressed{};
  pollfd fds[2] = {{fd, POLLOUT, 0}, {-1, POLLIN, 0}};
  if (keyboard && !keyboard->closed()) {
    fds[1].fd = keyboard->fd();
    if (fds[1].fd < 0) timeout_ms = std::min(timeout_ms, kKeyLookMs);
    int decode = keyboard->decode_timeout_ms();
    if (decode >= 0) timeout_ms = std::min(timeout_ms, decode);
  }
  while (poll(fds, 2, timeout_ms) < 0 && errno == EINTR) {
  }
  if (keyboard && keyboard->gather()) throw ExitKeyPressed{};
}

}  // namespace dorvane
