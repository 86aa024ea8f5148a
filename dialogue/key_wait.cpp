#include "dialogue/key_wait.h"

#include <poll.h>

#include <cerrno>

namespace dorvane {
namespace {

// Platform::idle() also wakes for received bytes, which a key wait must not
// read: while some are waiting it would return at once, pass after pass. So
// only then the keyboard alone is watched here.
void IdleForKey(Session& s) {
  Platform& p = s.p;
  bool line_waiting = !p.idle_hook && p.link && p.link->fd() >= 0 && !p.link->hung_up() && p.link->waiting() > 0;
  if (!line_waiting) {
    p.idle();
    return;
  }
  p.console.refresh();
  Keyboard& keyboard = *p.keyboard;
  if (keyboard.ready()) return;
  pollfd fd{keyboard.fd(), POLLIN, 0};
  nfds_t n = keyboard.fd() >= 0 && !keyboard.closed() ? 1 : 0;
  int timeout = keyboard.decode_timeout_ms();
  if (n == 0 && timeout < 0) timeout = 1000;  // nothing to watch: sleep, never spin
  while (poll(&fd, n, timeout) < 0 && errno == EINTR) {
  }
}

}  // namespace

Text WaitForKey(Session& s) {
  for (;;) {
    Text key = s.p.keyboard->poll_key();
    if (!key.empty()) return key;
    IdleForKey(s);
  }
}

}  // namespace dorvane
