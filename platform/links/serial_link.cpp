// The serial open string and the open of the port it names.
#include "platform/links/serial_link.h"

#include <string_view>

#include "platform/base/run_time_error.h"
#include "platform/links/ssh_address.h"
#include "platform/links/ssh_link.h"
#include "platform/links/telnet_address.h"
#include "platform/links/telnet_link.h"

namespace dorvane {
namespace {

// The 1000 ms handshake limit as the PC measures it, at the open and before
// each send: 21 ticks of its 18.2 Hz timer, 1153 ms.
constexpr std::chrono::milliseconds kHandshakeLimit{21 * 65536 * 1000LL / 1193182};

struct SpeedEntry {
  long bits_per_second;
  speed_t constant;
};

// Never the number itself: cfsetospeed(13) would quietly pick 9600.
constexpr SpeedEntry kSpeeds[] = {
    {75, B75},     {110, B110},   {150, B150},   {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600},
};

// A whole decimal number, digits only (leading zeros read as usual).
[[noreturn]] void RaiseBadSpeed(std::string_view text) {
  raise_error(kBadFileName, "speed \"" + std::string(text) +
                                "\": use 75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400 or 57600");
}

const SpeedEntry& Speed(std::string_view text) {
  long value = 0;
  if (text.empty() || text.size() > 9) RaiseBadSpeed(text);
  for (char c : text) {
    if (c < '0' || c > '9') RaiseBadSpeed(text);
    value = value * 10 + (c - '0');
  }
  for (const SpeedEntry& entry : kSpeeds)
    if (entry.bits_per_second == value) return entry;
  RaiseBadSpeed(text);
}

std::string DevicePath(std::string_view port) {
  if (port.size() == 1 && port[0] >= '1' && port[0] <= '4') return "/dev/ttyS" + std::string(1, port[0] - 1);
  if (!port.empty() && port[0] == '/' && port.find('\0') == std::string_view::npos) return std::string(port);
  raise_error(kBadFileName, "port \"" + std::string(port) +
                                "\": use 1 to 4, a device path such as /dev/ttyUSB0, or a board's HOST:PORT");
}

struct OpenStringParts {
  std::string_view port, speed;
};

OpenStringParts SplitOpenString(std::string_view s) {
  constexpr std::string_view kDevice = "COM", kFixedSettings = ",N,8,1,DT";
  if (!s.starts_with(kDevice) || !s.ends_with(kFixedSettings)) raise_error(kBadFileName);
  s = s.substr(kDevice.size(), s.size() - kDevice.size() - kFixedSettings.size());
  size_t colon = s.rfind(':');  // a device path or a board's address may hold ":", a speed never does
  if (colon == std::string_view::npos) raise_error(kBadFileName);
  return {s.substr(0, colon), s.substr(colon + 1)};
}

}  // namespace

SerialSettings ParseSerialOpenString(const std::string& serial_open_string) {
  OpenStringParts parts = SplitOpenString(serial_open_string);
  return {DevicePath(parts.port), Speed(parts.speed).constant};
}

// A port text that names a board on the network opens a telnet or SSH link;
// the speed is checked all the same, before anything is connected.
std::unique_ptr<ByteLink> OpenByteLink(const std::string& serial_open_string, const ConnectWaits& connect) {
  OpenStringParts parts = SplitOpenString(serial_open_string);
  if (std::optional<SshAddress> board = ParseSshAddress(parts.port)) {
    Speed(parts.speed);
    SshLinkSettings settings;
    return OpenSshLink(*board, settings);
  }
  if (std::optional<TelnetAddress> board = ParseTelnetAddress(parts.port)) {
    TelnetLinkSettings settings = TelnetSettingsFor(Speed(parts.speed).bits_per_second);
    settings.connect = connect;
    return OpenTelnetLink(*board, settings);
  }
  return OpenSerialDevice(ParseSerialOpenString(serial_open_string), std::make_unique<PortControl>(), kHandshakeLimit);
}

}  // namespace dorvane
