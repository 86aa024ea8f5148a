#include "platform/platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace dorvane {
namespace {

// A keyboard without a descriptor (a test's queue) is looked at this often.
constexpr int kKeyLookMs = 50;
// What one read of a pseudo-terminal hands over at most.
constexpr size_t kFullTerminalRead = 4095;
// A line held for the frame is read on the way once it may have brought
// this much: short of a full read, so that the kernel never holds it back.
constexpr size_t kReadAhead = 3 * 1024;
// How long that goes on once a frame found the kernel slow to refill.
constexpr auto kReadAheadFor = std::chrono::seconds(1);

int Poll(pollfd* fds, nfds_t n, int timeout_ms) {
  int ready;
  while ((ready = poll(fds, n, timeout_ms)) < 0 && errno == EINTR) {
  }
  return ready;
}

// As Poll, until a point in time (to the microsecond).
int PollUntil(pollfd* fds, nfds_t n, FramePacer::Clock::time_point until) {
  int ready;
  do {
    const auto left = std::max(until - FramePacer::Clock::now(), FramePacer::Clock::duration::zero());
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec wait{static_cast<time_t>(s.count()),
                        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - s).count())};
    ready = ppoll(fds, n, &wait, nullptr);
  } while (ready < 0 && errno == EINTR);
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
  if (!console.refresh_pending()) return;
  const auto now = FramePacer::Clock::now();
  if (frames.wait_ms(now) > 0) return;
  // A read that a pseudo-terminal filled: it refills a moment later with
  // what the board wrote meanwhile.
  const bool full = bytes >= kFullTerminalRead && link && link->fd() >= 0 && received_this_frame_ < kBusyLine;
  // Due, but more is waiting (a pseudo-terminal hands over a few KB a
  // read): that is read first and drawn with this frame. A flood, or a line
  // that never pauses, is drawn all the same once the frame is late.
  if (link && received_this_frame_ < kBusyLine && !frames.late(now)) {
    if (link->waiting() > 0) return;
    if (full) {
      pollfd more{link->fd(), POLLIN, 0};
      if (Poll(&more, 1, 1) > 0) return;  // the refill is given that moment
    }
  }
  // Drawn with part of the line still in the kernel: its refills are slow
  // here (a busy machine), so for a while the line is read ahead.
  if (full) read_ahead_until_ = now + kReadAheadFor;
  draw();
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
  bool pending = console.refresh_pending();
  // The terminal's wait on a line that brought bytes in this frame or the
  // last: keys at once, the line when the frame is due. Not after a key (its
  // echo is read at once), nor for a flood.
  auto line_by_frames = [&] {
    const size_t received = std::max(received_this_frame_, received_last_frame_);
    return wake == WakeOn::KeysAndLineAtFrames && received > 0 && received < kBusyLine && !typed;
  };
  bool by_frames = line_by_frames();
  int collect = frames.wait_ms(FramePacer::Clock::now());
  if ((pending || by_frames) && collect == 0) {
    // Due: drawn with everything the caller has read.
    if (pending) {
      draw();
    } else {
      end_frame();  // nothing to draw: the frame ends all the same
    }
    pending = false;
    by_frames = line_by_frames();  // a frame that brought nothing: the line has gone quiet
    collect = frames.wait_ms(FramePacer::Clock::now());
  }
  const int first = timeout >= 0 ? std::min(timeout, collect) : collect;
  if (by_frames) {
    // Keys at once; what the line brings meanwhile is read when the frame
    // is due, first, and drawn with it (received(), or the next wait once
    // the line is empty), not held for the frame after. Where the kernel is
    // slow to refill a read, a line that brings more a frame than a read
    // hands over is read on the way too, undrawn: its backlog would miss the
    // frame.
    // The frame's own time, not rounded up to a millisecond.
    const auto now = FramePacer::Clock::now();
    auto until = frames.due();
    if (timeout >= 0) until = std::min(until, now + std::chrono::milliseconds(timeout));
    for (;;) {
      const auto ahead = read_ahead();
      if (PollUntil(fds, keys_only, std::min(until, ahead)) != 0 || ahead >= until) return;
      link->waiting();  // taken in, to be read and drawn with the frame
      if (FramePacer::Clock::now() >= until) return;
    }
  }
  if (pending) {
    // Something came (more of the stream, or a key): it is drawn with the
    // rest; or the key decoder's wait ended first.
    if (Poll(fds, n, first) != 0 || first < collect) return;
    draw();
  }
  // Nothing left to draw: the screen's own next change (the status row's
  // minute) ends the wait too.
  if (const int own = console.wake_in_ms(); own >= 0) timeout = timeout < 0 ? own : std::min(timeout, own);
  Poll(fds, n, timeout);
}

FramePacer::Clock::time_point Platform::read_ahead() const {
  const auto now = FramePacer::Clock::now();
  if (now >= read_ahead_until_) return FramePacer::Clock::time_point::max();
  // A line that a frame's one read takes whole needs none of it.
  const size_t a_frame = std::max(received_this_frame_, received_last_frame_);
  if (a_frame <= kFullTerminalRead) return FramePacer::Clock::time_point::max();
  return now + frames.interval() * static_cast<long long>(kReadAhead) / static_cast<long long>(a_frame);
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
