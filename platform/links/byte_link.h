#pragma once
// The serial channel's device: a byte link to the game. The serial port, a
// pseudo-terminal and test fakes all sit behind this one interface.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/channels.h"

namespace dorvane {

class ByteLink : public Channel {
 public:
  // Received bytes waiting now. May raise 69 (overflow); never 57.
  virtual size_t waiting() = 0;
  // Takes n waiting bytes (n <= waiting()), in arrival order. A line error
  // (framing, overrun, break) raises 57 once; the bytes behind it stay waiting.
  virtual std::string read(size_t n) = 0;
  // Sends the bytes in order, exactly as given. A line that takes none of
  // them for the stall limit raises 24 (device timeout).
  virtual void write(std::string_view bytes) = 0;
  // Sends keys typed one after another, each one byte, as write() would
  // send each of them alone; in one go where the line allows it.
  virtual void write_keys(std::string_view keys) { write(keys); }
  // A descriptor that becomes readable when bytes arrive, or -1.
  virtual int fd() const = 0;
  // Bytes already taken off fd() and not read yet. fd() stays quiet about
  // them, so a wait must not block on it while any are held.
  virtual size_t held() const { return 0; }
  // True once the far side has gone away for good; nothing more will arrive.
  virtual bool hung_up() const { return false; }
  // True on a serial port whose Clear To Send and Data Set Ready gate every
  // write; a pseudo-terminal, telnet or SSH has no modem lines, so there a
  // stalled write means the far side reads nothing.
  virtual bool has_modem_lines() const { return false; }
  // False while the far side may change what is written: telnet without our
  // BINARY, where a board's NVT reading takes CR LF for CR.
  virtual bool writes_transparently() const { return true; }
  // Drops (raised false) or raises Data Terminal Ready; false when the line
  // has no such control (a pseudo-terminal, the network).
  virtual bool set_dtr(bool raised) {
    (void)raised;
    return false;
  }
  // Ends the call from this side where the link is the connection itself
  // (telnet, SSH): closed, and hung up from then on. False on a terminal
  // line, where the modem holds the call.
  virtual bool close_connection() { return false; }
  // True at the first call after hung_up() became true, false ever after:
  // the cue for the one screen line that tells the user.
  bool take_hang_up_notice() {
    if (!hung_up() || hang_up_noticed_) return false;
    hang_up_noticed_ = true;
    return true;
  }

  // How a write waits while the line takes nothing: until fd (-1: none) can
  // take bytes or timeout_ms has passed. The platform's wait also reads the
  // keys typed meanwhile, and throws to end the program on Alt-X.
  using RoomWait = std::function<void(int fd, int timeout_ms)>;
  void set_room_wait(RoomWait wait) { room_wait_ = std::move(wait); }

 protected:
  using Clock = std::chrono::steady_clock;
  // One wait for room on fd; past the deadline (the stall limit after the
  // last progress) the write has stalled: 24.
  void await_room(int fd, Clock::time_point deadline);
  // Waits for about ms (keys still read), as between two looks at the handshake.
  void pause(int ms);
  // Hands all of bytes to fd through put (write(2) unless told), waiting for
  // room while fd takes nothing; `before` runs ahead of every call. No
  // progress for stall_limit raises 24. False, errno kept, when put fails
  // otherwise.
  using Put = ssize_t (*)(int fd, const void* data, size_t size);
  bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit, Put put = ::write,
                 const std::function<void()>& before = {});

 private:
  bool hang_up_noticed_ = false;
  RoomWait room_wait_;
};

// How long a write may make no progress before it is a device timeout.
constexpr std::chrono::milliseconds kStallLimit{10000};

// What an open that connects to a board does while the connect is under way:
// says once what it is connecting to ("bbs.example.org port 23"), when the
// connect does not stand at once, then waits as a write waits for room (keys
// read, Alt-X thrown). Unset: nothing is said, the wait is a plain poll.
struct ConnectWaits {
  std::function<void(const std::string& board)> connecting;
  ByteLink::RoomWait wait;
};

// Opens the device that a serial open string names ("COM2:2400,N,8,1,DT",
// "COM/dev/pts/3:57600,N,8,1,DT"), or the board on the network that it names
// ("COMbbs.example.org:23:2400,N,8,1,DT", a telnet link;
// "COMssh://bob@bbs.example.org:2400,N,8,1,DT", an SSH link). Raises 64, 68,
// 24, 151 to 157 (the board) or an errno's number.
std::unique_ptr<ByteLink> OpenByteLink(const std::string& serial_open_string, const ConnectWaits& connect = {});

}  // namespace dorvane
