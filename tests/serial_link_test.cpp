#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/base/run_time_error.h"
#include "platform/links/byte_link.h"
#include "platform/links/marked_input.h"
#include "platform/links/serial_link.h"
#include "platform/platform.h"
#include "program/run_loop.h"
#include "terminal/main_loop.h"
#include "tests/support/rig.h"

namespace dorvane {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal pair: the test plays the modem and the game on the
// master, the link under test opens the slave.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) < 0 || unlockpt(master_) < 0) return;
    slave_ = ptsname(master_);
    termios t;
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
  }
  ~Pty() { close_master(); }
  const std::string& slave() const { return slave_; }
  std::string open_string(const std::string& speed = "2400") const {
    return "COM" + slave_ + ":" + speed + ",N,8,1,DT";
  }
  void send(std::string_view bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Reads from the master until n bytes came or a second passed.
  std::string receive(size_t n) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + 1s;
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      ssize_t k = ::read(master_, buffer, sizeof buffer);
      if (k > 0) got.append(buffer, static_cast<size_t>(k));
    }
    return got;
  }
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

int ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

// Everything the link receives within a second, as the serial reader takes it.
std::string ReceiveAll(ByteLink& link, size_t n) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + 1s;
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    size_t waiting = link.waiting();
    if (waiting == 0) {
      pollfd p{link.fd(), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    got += link.read(waiting);
  }
  return got;
}

std::string AllBytes() {
  std::string bytes;
  for (int rounds = 0; rounds < 2; ++rounds)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes + "\xff\xff\xff";  // 0xFF runs: the marking doubles each one
}

TEST(SerialLink, EveryByteValuePassesBothWaysUnchanged) {
  Pty pty;
  ASSERT_FALSE(pty.slave().empty());
  auto link = OpenByteLink(pty.open_string());
  const std::string bytes = AllBytes();
  pty.send(bytes);
  EXPECT_EQ(ReceiveAll(*link, bytes.size()), bytes);
  link->write(bytes);
  EXPECT_EQ(pty.receive(bytes.size()), bytes);
  EXPECT_EQ(link->waiting(), 0u);
}

TEST(SerialLink, InputFromBeforeTheOpenIsDiscarded) {
  Pty pty;
  int early = ::open(pty.slave().c_str(), O_RDWR | O_NOCTTY);  // holds the line open before dorvane
  ASSERT_GE(early, 0);
  pty.send("stale bytes");
  int held = 0;
  for (int i = 0; i < 100 && held == 0; ++i) {
    ioctl(early, FIONREAD, &held);
    if (held == 0) usleep(10000);
  }
  ASSERT_GT(held, 0);  // the line does hold them
  auto link = OpenByteLink(pty.open_string());
  pty.send("fresh");
  EXPECT_EQ(ReceiveAll(*link, 5), "fresh");
  ::close(early);
}

TEST(SerialLink, OpenStringRules) {
  Pty pty;
  struct Case {
    std::string open_string;
    int error;
  };
  const Case cases[] = {
      {pty.open_string("75"), 0},
      {pty.open_string("57600"), 0},
      {pty.open_string("02400"), 0},  // still the whole number 2400
      {pty.open_string("115200"), 64},
      {pty.open_string("2000"), 64},
      {pty.open_string("2400.5"), 64},
      {pty.open_string("abc"), 64},
      {pty.open_string(""), 64},
      {pty.open_string("-2400"), 64},
      {"COM5:2400,N,8,1,DT", 64},
      {"COMX:2400,N,8,1,DT", 64},
      {"COM0:2400,N,8,1,DT", 64},
      {"COM:2400,N,8,1,DT", 64},
      {"COM" + pty.slave() + ":2400,E,7,1,DT", 64},
      {"COM/nonexistent/ttyUSB9:2400,N,8,1,DT", 68},
      {"COM/dev/null:2400,N,8,1,DT", 68},  // not a serial line
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { OpenByteLink(c.open_string); }), c.error) << c.open_string;
}

TEST(SerialLink, SpeedsMapToTheirConstants) {
  struct Case {
    const char* text;
    speed_t constant;
  };
  const Case cases[] = {{"75", B75},     {"110", B110},   {"300", B300},     {"1200", B1200},
                        {"2400", B2400}, {"9600", B9600}, {"38400", B38400}, {"57600", B57600}};
  for (const Case& c : cases) {
    SerialSettings s = ParseSerialOpenString(std::string("COM2:") + c.text + ",N,8,1,DT");
    EXPECT_EQ(s.speed, c.constant) << c.text;
    EXPECT_EQ(s.device, "/dev/ttyS1");
  }
  EXPECT_EQ(ParseSerialOpenString("COM/dev/a:b:9600,N,8,1,DT").device, "/dev/a:b");
}

TEST(SerialLink, OpenSetsTheLineRaw8N1WithoutHangUpOnClose) {
  Pty pty;
  auto link = OpenByteLink(pty.open_string("57600"));
  termios t;
  ASSERT_EQ(tcgetattr(link->fd(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  // A pseudo-terminal has nothing to mark: unmarked, the kernel passes its bytes on whole.
  EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST(SerialLink, FarSideClosingEndsTheLineWithoutSpinning) {
  Pty pty;
  Platform p;
  auto link = OpenByteLink(pty.open_string());
  p.link = link.get();
  pty.send("bye");
  EXPECT_EQ(ReceiveAll(*link, 3), "bye");
  pty.close_master();
  for (int i = 0; i < 3 && !link->hung_up(); ++i) {
    EXPECT_EQ(link->waiting(), 0u);
    usleep(20000);
  }
  EXPECT_TRUE(link->hung_up());
  EXPECT_EQ(ErrorOf([&] { link->write("x"); }), 57);

  // With nothing else to watch, idle sleeps instead of returning at once.
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  auto start = std::chrono::steady_clock::now();
  p.idle();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_utime.tv_sec * 1000000L + after.ru_utime.tv_usec -
                (before.ru_utime.tv_sec * 1000000L + before.ru_utime.tv_usec),
            100000L);
}

// A look at the line (a check for a hang-up between the caller's own look
// and its wait) takes in what has just come: the descriptor is quiet from
// then on, so the wait must come back for those bytes, not sleep on it.
TEST(SerialLink, BytesTakenInByALookDoNotLeaveTheWaitAsleep) {
  Pty pty;
  Platform p;
  auto link = OpenByteLink(pty.open_string());
  p.link = link.get();
  pty.send("(?=Help) ?");
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (link->waiting() == 0 && std::chrono::steady_clock::now() < deadline) usleep(1000);
  ASSERT_EQ(link->waiting(), 10u);
  pollfd quiet{link->fd(), POLLIN, 0};
  ASSERT_EQ(poll(&quiet, 1, 0), 0);  // the descriptor has nothing more to say

  auto idle = std::async(std::launch::async, [&p] { p.idle(Platform::WakeOn::KeysAndLine); });
  const bool came_back = idle.wait_for(30s) == std::future_status::ready;
  if (!came_back) pty.send("x");  // wakes the stuck wait, so the test can end
  EXPECT_TRUE(came_back);
  EXPECT_EQ(link->read(10), "(?=Help) ?");
}

// A modem on a pseudo-terminal: its lines and counters as the test sets them.
struct ModemState {
  int lines = TIOCM_CTS | TIOCM_DSR;
  LineCounters counters;
  int raised = 0;
  std::vector<std::pair<bool, std::chrono::steady_clock::time_point>> dtr;  // every change, raised or not
};

class FakeModem : public PortControl {
 public:
  explicit FakeModem(ModemState& state) : state_(state) {}
  bool set_lines(int, int bits, bool on) override {
    state_.raised = on ? state_.raised | bits : state_.raised & ~bits;
    if (bits & TIOCM_DTR) state_.dtr.emplace_back(on, std::chrono::steady_clock::now());
    return true;
  }
  bool get_lines(int, int& bits) override {
    bits = state_.lines;
    return true;
  }
  bool counters(int, LineCounters& c) override {
    c = state_.counters;
    return true;
  }

 private:
  ModemState& state_;
};

std::unique_ptr<ByteLink> OpenWithModem(Pty& pty, ModemState& modem) {
  return OpenSerialDevice(ParseSerialOpenString(pty.open_string()), std::make_unique<FakeModem>(modem), 50ms);
}

TEST(SerialLink, HandshakeLinesAreRequiredAtOpenAndForEverySend) {
  Pty pty;
  for (int lines : {0, TIOCM_CTS, TIOCM_DSR}) {
    ModemState modem;
    modem.lines = lines;
    EXPECT_EQ(ErrorOf([&] { OpenWithModem(pty, modem); }), 24) << lines;
  }
  ModemState modem;
  auto link = OpenWithModem(pty, modem);
  EXPECT_EQ(modem.raised, TIOCM_DTR | TIOCM_RTS);
  link->write("ok");
  EXPECT_EQ(pty.receive(2), "ok");
  modem.lines = TIOCM_DSR;  // Clear To Send dropped
  EXPECT_EQ(ErrorOf([&] { link->write("lost"); }), 24);
  link->close();
  EXPECT_EQ(modem.raised, TIOCM_DTR);  // DTR stays raised, RTS drops
}

TEST(SerialLink, DeviceReportedErrors) {
  Pty pty;
  ModemState modem;
  auto link = OpenWithModem(pty, modem);
  pty.send("abc");
  usleep(50000);
  modem.counters.overrun = 1;  // the port lost a byte: one 57, then the rest
  size_t n = link->waiting();
  EXPECT_GT(n, 0u);
  EXPECT_EQ(ErrorOf([&] { link->read(n); }), 57);
  EXPECT_EQ(ReceiveAll(*link, 3), "abc");
  modem.counters.buffer_overrun = 1;
  EXPECT_EQ(ErrorOf([&] { link->waiting(); }), 69);
}

// The far side of a pseudo-terminal stops reading (its handshake lines are
// always there): the typed keys fill the line until it takes no more. Alt-X
// typed behind them still ends the program; without it the write that makes
// no progress for the stall limit is error 24 with the general error screen.
TEST(SerialLink, UndrainedLineNeverHoldsTheUser) {
  for (bool alt_x : {true, false}) {
    SCOPED_TRACE(alt_x ? "Alt-X" : "no key");
    Pty pty;
    testing::Rig rig;
    rig.p.channels.close(rig.s.serial_channel);
    rig.s.FilesInUse[2] = pty.open_string();
    ByteLink& link = rig.p.channels.attach(
        rig.s.serial_channel,
        OpenSerialDevice(ParseSerialOpenString(pty.open_string()), std::make_unique<PortControl>(), 1s, 300ms));
    rig.p.adopt_link(link);
    for (int i = 0; i < 100000; ++i) rig.keys->push("a");  // far more than the line holds
    if (alt_x) rig.keys->push(testing::Ext(45));
    testing::Outcome out = rig.run([&] { RunMainLoop(rig.s, false); });
    EXPECT_EQ(out.ending, testing::Ending::ProgramEnd);
    const std::string screen = rig.take_screen_bytes();
    EXPECT_NE(screen.find("Returning to DOS. . ."), std::string::npos);
    EXPECT_EQ(screen.find("ERROR CODE: 24") != std::string::npos, !alt_x);
    // A pseudo-terminal has no modem lines: the stall is the far side's.
    if (!alt_x) {
      EXPECT_EQ(out.message, "dorvane: device timeout: the far side stopped reading what was sent (error 24), with " +
                                 pty.open_string());
    }
    EXPECT_EQ(rig.p.channels.free_channel(), 1);  // everything closed, the line too
  }
}

// Alt-G on a serial line: DTR dropped for a second and raised again where
// the port has modem lines; on a pseudo-terminal, which has none, the
// modem's own escape. Either way nothing else reaches the line, the user is
// told, and the terminal goes on until Alt-X.
TEST(SerialLink, AltGHangsUpTheModem) {
  for (bool modem_lines : {true, false}) {
    SCOPED_TRACE(modem_lines ? "DTR" : "+++ and ATH0");
    Pty pty;
    ModemState modem;
    testing::Rig rig;
    rig.p.channels.close(rig.s.serial_channel);
    std::unique_ptr<PortControl> control =
        modem_lines ? std::make_unique<FakeModem>(modem) : std::make_unique<PortControl>();
    ByteLink& link = rig.p.channels.attach(
        rig.s.serial_channel, OpenSerialDevice(ParseSerialOpenString(pty.open_string()), std::move(control), 1s));
    rig.p.adopt_link(link);
    rig.keys->push(testing::Ext(34));
    rig.later([&] { rig.keys->push(testing::Ext(45)); });
    const auto pressed = std::chrono::steady_clock::now();
    testing::Outcome out = rig.run([&] { RunMainLoop(rig.s, false); });
    const auto done = std::chrono::steady_clock::now();
    EXPECT_EQ(out.ending, testing::Ending::ProgramEnd);
    const std::string screen = rig.take_screen_bytes();
    if (modem_lines) {
      ASSERT_EQ(modem.dtr.size(), 3u);  // raised at the open, dropped, raised
      EXPECT_FALSE(modem.dtr[1].first);
      EXPECT_TRUE(modem.dtr[2].first);
      EXPECT_GE(modem.dtr[2].second - modem.dtr[1].second, 1s);
      EXPECT_NE(screen.find("Hung up: DTR dropped for a second."), std::string::npos);
      EXPECT_EQ(pty.receive(1), "");
    } else {
      EXPECT_EQ(pty.receive(9), "+++ATH0\r");
      EXPECT_GE(done - pressed, 2s);  // a guard time of quiet either side of +++
      EXPECT_NE(screen.find("Hung up: +++ and ATH0 sent to the modem."), std::string::npos);
    }
    EXPECT_NE(screen.find("Returning to DOS. . ."), std::string::npos);
  }
}

TEST(MarkedInput, UndoesTheLineMarks) {
  struct Case {
    std::vector<std::string> reads;
    std::string data;
    bool error;
  };
  const Case cases[] = {
      {{"plain"}, "plain", false},
      {{"a\xff\xff"
        "b"},
       "a\xff"
       "b",
       false},
      {{"a\xff",
        "\xff"
        "b"},
       "a\xff"
       "b",
       false},                                           // a doubled 0xFF cut by the read's end
      {{std::string("a\xff\0x", 4) + "b"}, "ab", true},  // framing error on x: x dropped
      {{std::string("a\xff\0\0b", 5)}, "ab", true},      // a break
      {{"a\xff", std::string("\0", 1), "xb"}, "ab", true},
      {{std::string("\0\0", 2)}, std::string("\0\0", 2), false},
  };
  for (const Case& c : cases) {
    MarkedInput marks;
    std::string out;
    bool error = false;
    for (const std::string& raw : c.reads) error |= marks.decode(raw, out);
    EXPECT_EQ(out, c.data) << ::testing::PrintToString(c.reads);
    EXPECT_EQ(error, c.error) << ::testing::PrintToString(c.reads);
  }
}

}  // namespace
}  // namespace dorvane
