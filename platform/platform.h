#pragma once
// Everything the system reaches the outside world through: console and
// display, keyboard, channels (files and the serial link) and program services.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/call_status.h"
#include "platform/base/channels.h"
#include "platform/console/console.h"
#include "platform/console/frame_pacer.h"
#include "platform/console/session_log.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/process.h"
#include "platform/links/byte_link.h"

namespace dorvane {

struct Platform {
  Console console;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Process> process;
  ChannelTable channels;
  // Opens the serial channel's device from the serial open string; a connect
  // to a board goes through connect_waits meanwhile.
  std::function<std::unique_ptr<ByteLink>(const std::string&)> open_link = [this](const std::string& open_string) {
    return OpenByteLink(open_string, connect_waits);
  };
  ConnectWaits connect_waits;
  // The open serial link, once the serial channel is open (owned by channels),
  // and the serial open string it was opened with.
  ByteLink* link = nullptr;
  std::string link_open_string;
  // The call as the status row tells it.
  CallStatus call;
  // What the board sends, kept in files when the user asked for them.
  SessionLog log;

  // What a wait is waiting for: a key or received bytes, or a key alone (the
  // waits that leave received bytes on the line must not wake for them).
  // KeysAndLineAtFrames is the terminal's own wait: a key at once; while the
  // line is sending, its bytes once a frame (a board sending steadily wakes
  // the program once a frame, not once a piece), unless it brings more than
  // kBusyLine a frame: a flood is read at once, never held to the frame
  // rate. A quiet line is watched as by KeysAndLine.
  enum class WakeOn { KeysAndLine, Keys, KeysAndLineAtFrames };
  // Called by every polling loop when a pass found nothing to do: blocks in
  // poll(2) until what it waits for may have come. The display is drawn
  // before it blocks; a wait for the line first goes on collecting for the
  // rest of the frame (see FramePacer), so a line that goes quiet is drawn
  // within a frame. A test's idle_hook stands in for the poll: it returns
  // once something may have come, and throws when nothing ever can.
  // timeout_ms: a time to wake at even when nothing came (-1: none).
  void idle(WakeOn wake = WakeOn::KeysAndLine, int timeout_ms = -1);
  std::function<void(WakeOn)> idle_hook;
  // A wait with a time limit: idle returns by then, whatever comes.
  std::optional<std::chrono::steady_clock::time_point> wake_by;
  // Counts bytes received and draws when a frame is due and the line has
  // nothing more waiting (or the frame is late): for loops that keep
  // receiving and never idle.
  void received(size_t bytes);
  FramePacer frames;
  // Half what a pseudo-terminal holds: well above what a steady board sends
  // in a frame (1 MB/s is 17 KB), and reached in one frame by a flood.
  static constexpr size_t kBusyLine = 32 * 1024;

  // Makes l the open serial link; its writes read keys while they wait.
  void adopt_link(ByteLink& l);
  // A write's wait for room on the line (ByteLink::RoomWait): keys typed
  // meanwhile go into the type-ahead, and Alt-X among them throws
  // ExitKeyPressed, so that a line that takes nothing never holds the user.
  void await_line_room(int fd, int timeout_ms);

  // close-all: every channel, the serial link included.
  void close_all() {
    channels.close_all();
    link = nullptr;
  }

 private:
  void draw();
  void end_frame();
  // When a line held for the frame is next read on the way (see idle).
  FramePacer::Clock::time_point read_ahead() const;
  unsigned long typed_at_frame_ = 0;
  size_t received_this_frame_ = 0, received_last_frame_ = 0;
  FramePacer::Clock::time_point read_ahead_until_{};
};

// Thrown out of a write that waits for the line when the user presses Alt-X.
struct ExitKeyPressed {};

}  // namespace dorvane
