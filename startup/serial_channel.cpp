#include "startup/serial_channel.h"

#include "platform/base/run_time_error.h"
#include "platform/links/ssh_address.h"
#include "platform/links/telnet_address.h"
#include "startup/modem_call.h"

namespace dorvane {
namespace {

// The line for the status row: how the board is reached, at what speed.
std::string LineText(const std::string& port, const std::string& speed) {
  if (ParseSshAddress(port)) return "SSH";
  if (ParseTelnetAddress(port)) return "telnet " + speed;
  if (port.size() == 1) return "COM" + port + " " + speed;
  return port + " " + speed;
}

ByteLink& Line(Session& s) {
  auto* link = s.p.channels.get_as<ByteLink>(s.serial_channel);
  if (!link) raise_error(kBadFileNumber);  // the serial channel is not open
  return *link;
}
}  // namespace

// A board on the network that is slow to answer: one line on row 3, below
// the title, says what is being reached while Alt-X can end the wait. The
// screen that follows (the main screen, an error screen) clears it.
void OpenSerialLink(Session& s) {
  const Text& E = s.EscPrefix;
  s.serial_channel = s.p.channels.free_channel();
  Text open_string = "COM" + s.ComPortText + ":" + s.BaudRateText + ",N,8,1,DT";
  s.FilesInUse[2] = open_string;
  s.p.connect_waits.connecting = [&s, &E](const std::string& board) {
    s.Write(E + "3;1H" + E + "0;37;40m" + "Connecting to " + board + ". . .");
    s.p.console.refresh();
  };
  s.p.connect_waits.wait = [&s](int fd, int timeout_ms) { s.p.await_line_room(fd, timeout_ms); };
  struct Forget {
    ConnectWaits& waits;
    ~Forget() { waits = {}; }
  } forget{s.p.connect_waits};
  ByteLink& link = s.p.channels.attach(s.serial_channel, s.p.open_link(open_string));
  s.p.adopt_link(link);
  const bool same_call = s.p.call.known && s.p.link_open_string == open_string;  // back from a hand-over
  s.p.link_open_string = open_string;
  if (s.Dial) DialBoard(s);
  if (!same_call) {
    s.p.call = {true, s.BoardName.empty() ? s.ComPortText : s.BoardName, LineText(s.ComPortText, s.BaudRateText),
                std::chrono::steady_clock::now(), false};
  }
  s.Write(s.EscPrefix + "2h");
}

bool SerialAtEnd(Session& s) { return Line(s).waiting() == 0; }

void ReadChunk(Session& s) {
  if (SerialAtEnd(s)) return;
  MakeChunk(s, TakeWaiting(s));
}

Text TakeWaiting(Session& s) {
  ByteLink& link = Line(s);
  try {
    size_t n = link.waiting();
    return n == 0 ? Text() : link.read(n);
  } catch (const RunTimeError& e) {
    // A line error is ignored: this read delivers nothing, the next one the rest.
    if (e.number() != kDeviceIoError) throw;
    return Text();
  }
}

void MakeChunk(Session& s, Text bytes) {
  s.RxChunk = std::move(bytes);
  if (s.RxChunk.empty()) return;
  s.p.log.received(s.RxChunk);
  long p = find(1, s.RxChunk, chr(12));
  if (p > 0) s.RxChunk = left(s.RxChunk, p - 1) + s.EscPrefix + "2J" + mid(s.RxChunk, p + 1);
}

void Send(Session& s, std::string_view text) { Line(s).write(text); }

void SendKeys(Session& s, std::string_view keys) { Line(s).write_keys(keys); }

void SendLine(Session& s, std::string_view text) {
  ByteLink& link = Line(s);
  link.write(text);
  link.write("\r");
}

}  // namespace dorvane
