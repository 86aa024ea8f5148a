#include "platform/platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace dorvane {
namespace {

// A keyboard without a descriptor (a test's queue) is looked at this often.
constexpr int kKeyLookMs = 50;

int Poll(pollfd* fds, nfds_t n, int timeout_ms) {
  int ready;
  while ((ready = poll(fds, n, timeout_ms)) < 0 && errno == EINTR) {
  }
  return ready;
}

}  // namespace

void Platform::draw() {
  console.refresh();
  end_frame();
}

void Platform::end_frame() {
  frames.drawn(FramePacer::Clock::now());
  if (keyboard) typed_at_frame_ = keyboard->typed();
  received_last_frame_ = received_this_frame_;
  received_this_frame_ = 0;
}

void Platform::received(size_t bytes) {
  received_this_frame_ += bytes;
  if (keyboard && keyboard->typed() != typed_at_frame_) frames.hurry();
  if (console.refresh_pending() && frames.wait_ms(FramePacer::Clock::now()) == 0) draw();
}

void Platform::idle(WakeOn wake, int timeout_ms) {
  if (idle_hook) {
    console.refresh();
    idle_hook(wake);
    return;
  }
  if (keyboard && keyboard->ready()) return;
  // Bytes a look at the line took in since the caller's own look (a check
  // for a hang-up, say) are read now: the descriptor will not wake us.
  if (wake != WakeOn::Keys && link && link->held() > 0) return;
  pollfd fds[2];
  nfds_t n = 0;
  if (keyboard && keyboard->fd() >= 0 && !keyboard->closed()) fds[n++] = {keyboard->fd(), POLLIN, 0};
  const nfds_t keys_only = n;
  if (wake != WakeOn::Keys && link && link->fd() >= 0 && !link->hung_up()) fds[n++] = {link->fd(), POLLIN, 0};
  int timeout = keyboard ? keyboard->decode_timeout_ms() : -1;
  if (timeout_ms >= 0) timeout = timeout < 0 ? timeout_ms : std::min(timeout, timeout_ms);
  if (n == 0 && timeout < 0) timeout = 1000;  // nothing to watch: sleep, never spin
  if (wake_by) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake_by - std::chrono::steady_clock::now()).count();
    int limit = static_cast<int>(std::clamp<decltype(left)>(left, 0, 24 * 3600 * 1000));
    timeout = timeout < 0 ? limit : std::min(timeout, limit);
  }

  // A key typed, or a wait that the line cannot end: the frame is due now.
  const bool typed = keyboard && keyboard->typed() != typed_at_frame_;
  if (wake == WakeOn::Keys || typed) frames.hurry();
  const bool pending = console.refresh_pending();
  // The terminal's wait on a line that brought bytes in this frame or the
  // last: keys at once, the line when the frame is due. Not after a key (its
  // echo is read at once), nor for a flood.
  const size_t received = std::max(received_this_frame_, received_last_frame_);
  const bool line_by_frames = wake == WakeOn::KeysAndLineAtFrames && received > 0 && received < kBusyLine && !typed;
  if (pending || line_by_frames) {
    const int collect = frames.wait_ms(FramePacer::Clock::now());
    if (collect > 0) {
      const int first = timeout >= 0 ? std::min(timeout, collect) : collect;
      // Something came (more of the stream, or a key): it is drawn with the
      // rest; or the key decoder's wait ended first.
      if (Poll(fds, line_by_frames ? keys_only : n, first) != 0 || first < collect) return;
    }
    if (pending) {
      draw();
    } else {
      end_frame();  // nothing to draw: the frame ends all the same
    }
    if (line_by_frames) return;  // what the line brought meanwhile is read now
  }
  // Nothing left to draw: the screen's own next change (the status row's
  // minute) ends the wait too.
  if (const int own = console.wake_in_ms(); own >= 0) timeout = timeout < 0 ? own : std::min(timeout, own);
  Poll(fds, n, timeout);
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
  Poll(fds, 2, timeout_ms);
  if (keyboard && keyboard->gather()) throw ExitKeyPressed{};
}

}  // namespace dorvane
