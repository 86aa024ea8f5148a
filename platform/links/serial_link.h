#pragma once
// The serial port behind the serial channel: the open string, the port's
// modem control, and the terminal-line link that OpenByteLink returns.
#include <termios.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/links/byte_link.h"

namespace dorvane {

// What a serial open string names: "COM" + port + ":" + speed + ",N,8,1,DT".
struct SerialSettings {
  std::string device;  // "/dev/ttyS0" for port 1 ... or the path given
  speed_t speed = B0;
};

// Port 1-4 is /dev/ttyS0-3, a port beginning with "/" is that device; the
// speed is one of 75 ... 57600 as a whole decimal number. Anything else is 64,
// found before any device is touched (so a bad speed never disturbs DTR).
SerialSettings ParseSerialOpenString(const std::string& serial_open_string);

// The device's error counters that matter to the link.
struct LineCounters {
  long overrun = 0;         // the port lost bytes: a line error
  long buffer_overrun = 0;  // the receive buffer overflowed
};

// The modem and counter ioctls of a port; tests replace them to play a
// modem. Each returns false when the device has none (a pseudo-terminal).
class PortControl {
 public:
  virtual ~PortControl() = default;
  // Raises (on) or drops the output lines in bits (TIOCM_DTR, TIOCM_RTS).
  virtual bool set_lines(int fd, int bits, bool on);
  // The modem line bits (TIOCM_CTS, TIOCM_DSR, ...).
  virtual bool get_lines(int fd, int& bits);
  virtual bool counters(int fd, LineCounters& counters);
};

// Opens the device as 8N1 raw at the given speed, DTR and RTS raised, Clear
// To Send and Data Set Ready awaited for handshake_limit (24 when missing),
// input held from before the open discarded. Raises 68 when there is no
// device or it is not a serial line, 64 when it refuses the settings. A
// write the line takes nothing of for stall_limit raises 24.
std::unique_ptr<ByteLink> OpenSerialDevice(const SerialSettings& settings, std::unique_ptr<PortControl> control,
                                           std::chrono::milliseconds handshake_limit,
                                           std::chrono::milliseconds stall_limit = kStallLimit);

}  // namespace dorvane
