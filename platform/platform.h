#pragma once
// Everything the system reaches the outside world through: console and
// display, keyboard, channels (files and the serial link) and program services.
#include <functional>
#include <memory>
#include <string>

#include "platform/byte_link.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace dorvane {

struct Platform {
  Console console;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Process> process;
  ChannelTable channels;
  // Opens the serial channel's device from the serial open string.
  std::function<std::unique_ptr<ByteLink>(const std::string&)> open_link = OpenByteLink;
  // The open serial link, once the serial channel is open (owned by channels).
  ByteLink* link = nullptr;

  // What a wait is waiting for: a key or received bytes, or a key alone (the
  // waits that leave received bytes on the line must not wake for them).
  enum class WakeOn { KeysAndLine, Keys };
  // Called by every polling loop when a pass found nothing to do: blocks in
  // poll(2) until what it waits for may have come. Tests set idle_hook
  // instead; it returns false when nothing can ever arrive.
  void idle(WakeOn wake = WakeOn::KeysAndLine);
  std::function<bool(WakeOn)> idle_hook;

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
};

// Thrown out of a write that waits for the line when the user presses Alt-X.
struct ExitKeyPressed {};

// Thrown by idle() in tests when a wait could never end.
struct Deadlock {
  std::string where;
};

}  // namespace dorvane
