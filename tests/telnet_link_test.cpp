#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/base/run_time_error.h"
#include "platform/links/byte_link.h"
#include "platform/links/telnet_codec.h"
#include "platform/links/telnet_link.h"
#include "platform/platform.h"
#include "tests/support/queue_keyboard.h"

namespace dorvane {
namespace {

using namespace std::chrono_literals;
using namespace telnet_command;
using namespace telnet_option;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

const std::string kOpening = Bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead, kIac, kDo,
                                    kEcho, kIac, kWill, kWindowSize, kIac, kWill, kTerminalType});

// A board on the loopback interface, played by the test on the raw socket.
class TestBoard {
 public:
  explicit TestBoard(int family = AF_INET, bool listening = true, int backlog = 4) {
    listener_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage addr{};
    socklen_t size;
    if (family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      size = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&addr);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof *a;
    }
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), size) < 0) return;
    if (listening && listen(listener_, backlog) < 0) return;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  }
  ~TestBoard() {
    hang_up();
    if (listener_ >= 0) ::close(listener_);
  }
  bool ready() const { return port_ != 0; }
  std::string port() const { return std::to_string(port_); }
  std::string open_string(const std::string& host = "127.0.0.1", const std::string& speed = "2400") const {
    return "COM" + host + ":" + port() + ":" + speed + ",N,8,1,DT";
  }
  int listener() const { return listener_; }
  int client() const { return client_; }

  bool accept(std::chrono::milliseconds limit = 2000ms) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
  }
  void send(std::string_view bytes, int flags = 0) {
    ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL | flags), ssize_t(bytes.size()));
  }
  // Reads until n bytes came or the limit passed.
  std::string receive(size_t n, std::chrono::milliseconds limit = 1000ms) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd p{client_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[512];
      ssize_t k = ::recv(client_, buffer, sizeof buffer, 0);
      if (k <= 0) break;
      got.append(buffer, static_cast<size_t>(k));
    }
    return got;
  }
  // True when the terminal's side closed the connection within the limit.
  // Whatever it still sends first is read and dropped.
  bool closed_by_terminal(std::chrono::milliseconds limit = 1000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{client_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[512];
      ssize_t k = ::recv(client_, buffer, sizeof buffer, 0);
      if (k == 0) return true;
      if (k < 0) return false;
    }
    return false;
  }
  bool connection_waiting(std::chrono::milliseconds limit = 100ms) {
    pollfd p{listener_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(limit.count())) > 0;
  }
  void hang_up() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

 private:
  int listener_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
};

int ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

// Everything the link delivers within the limit, as the serial reader takes it.
std::string ReceiveAll(ByteLink& link, size_t n, std::chrono::milliseconds limit = 1000ms) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    size_t waiting = link.waiting();
    if (waiting == 0) {
      pollfd p{link.fd(), POLLIN, 0};
      poll(&p, 1, 20);
      continue;
    }
    got += link.read(waiting);
  }
  return got;
}

// Lets the link take in whatever the board has sent so far.
void Settle(ByteLink& link) {
  pollfd p{link.fd(), POLLIN, 0};
  poll(&p, 1, 200);
  link.waiting();
}

TEST(TelnetLink, NegotiatesAndCarriesOnlyTheGamesBytes) {
  TestBoard board;
  ASSERT_TRUE(board.ready());
  auto link = OpenByteLink(board.open_string());
  ASSERT_TRUE(board.accept());
  EXPECT_EQ(board.receive(kOpening.size()), kOpening);

  board.send(Bytes({kIac, kDo, kWindowSize, kIac, kWill, kEcho}) + "hello\xff\xffworld" + Bytes({kIac, 249}) +
             Bytes({kIac, kSb, kTerminalType, 1, kIac, kSe}));
  EXPECT_EQ(ReceiveAll(*link, 11), "hello\xffworld");
  EXPECT_EQ(link->waiting(), 0u);
  EXPECT_EQ(board.receive(9), Bytes({kIac, kSb, kWindowSize, 0, 80, 0, 25, kIac, kSe}));

  // Until the board takes our BINARY, a lone CR goes as CR NUL.
  link->write("1\xff\r");
  EXPECT_EQ(board.receive(5), std::string("1\xff\xff\r\0", 5));
  board.send(Bytes({kIac, kDo, kBinary}));
  Settle(*link);
  link->write("2\r");
  EXPECT_EQ(board.receive(2), "2\r");
  EXPECT_EQ(board.receive(1, 100ms), "");  // and nothing else
}

// Keys sent together reach the board as each sent alone: Enter then LF is
// CR NUL LF, not the CR LF that a text with a line end makes.
TEST(TelnetLink, TypedKeysSentTogetherGoAsEachAlone) {
  TestBoard board;
  ASSERT_TRUE(board.ready());
  auto link = OpenByteLink(board.open_string());
  ASSERT_TRUE(board.accept());
  EXPECT_EQ(board.receive(kOpening.size()), kOpening);
  link->write_keys("a\r\n\xff\r");
  EXPECT_EQ(board.receive(8), std::string("a\r\0\n\xff\xff\r\0", 8));
  link->write("b\r\n");
  EXPECT_EQ(board.receive(3), "b\r\n");
  EXPECT_EQ(board.receive(1, 100ms), "");
}

// What a telnetd does: a SYNCH on an interrupt (IAC, then DM as urgent
// data) and a question for the line speed, which is the command line's.
TEST(TelnetLink, SynchIsACommandAndTheSpeedIsTheCommandLines) {
  TestBoard board;
  ASSERT_TRUE(board.ready());
  auto link = OpenByteLink(board.open_string("127.0.0.1", "57600"));
  ASSERT_TRUE(board.accept());
  EXPECT_EQ(board.receive(kOpening.size()), kOpening);

  constexpr int kDataMark = 242;
  board.send("before" + Bytes({kIac}));
  board.send(Bytes({kDataMark}), MSG_OOB);
  board.send("after");
  EXPECT_EQ(ReceiveAll(*link, 11), "beforeafter");
  EXPECT_EQ(ReceiveAll(*link, 1, 100ms), "");  // nothing stray behind it

  board.send(Bytes({kIac, kDo, kTerminalSpeed, kIac, kSb, kTerminalSpeed, 1, kIac, kSe}));
  Settle(*link);
  const std::string answer = Bytes({kIac, kWill, kTerminalSpeed, kIac, kSb, kTerminalSpeed, 0}) + "57600,57600" +
                             Bytes({kIac, kSe});
  EXPECT_EQ(board.receive(answer.size()), answer);
}

TEST(TelnetLink, AddressForms) {
  TestBoard v4;
  ASSERT_TRUE(v4.ready());
  for (const std::string host : {"127.0.0.1", "localhost", "telnet://localhost"}) {
    auto link = OpenByteLink(v4.open_string(host));
    EXPECT_TRUE(v4.accept()) << host;
    EXPECT_EQ(v4.receive(kOpening.size()), kOpening) << host;
    v4.hang_up();
  }
  TestBoard v6(AF_INET6);
  if (!v6.ready()) GTEST_SKIP() << "no IPv6 loopback here";
  auto link = OpenByteLink(v6.open_string("[::1]"));
  EXPECT_TRUE(v6.accept());
  EXPECT_EQ(v6.receive(kOpening.size()), kOpening);
}

TEST(TelnetLink, BoardClosingEndsTheLineOnceWithoutSpinning) {
  TestBoard board;
  Platform p;
  auto link = OpenByteLink(board.open_string());
  p.link = link.get();
  ASSERT_TRUE(board.accept());
  board.send("bye");
  board.hang_up();
  EXPECT_EQ(ReceiveAll(*link, 3), "bye");
  for (int i = 0; i < 50 && !link->hung_up(); ++i) {
    EXPECT_EQ(link->waiting(), 0u);
    usleep(10000);
  }
  ASSERT_TRUE(link->hung_up());
  EXPECT_TRUE(link->take_hang_up_notice());
  EXPECT_FALSE(link->take_hang_up_notice());           // one line on the screen, not one a pass
  EXPECT_EQ(ErrorOf([&] { link->write("x\r"); }), 0);  // dropped, the terminal goes on
  EXPECT_EQ(link->waiting(), 0u);

  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  auto start = std::chrono::steady_clock::now();
  p.idle();  // the dead socket is not watched: this sleeps
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_utime.tv_sec * 1000000L + after.ru_utime.tv_usec -
                (before.ru_utime.tv_sec * 1000000L + before.ru_utime.tv_usec),
            100000L);
}

TEST(TelnetLink, OpenFailuresHaveTheirNumbers) {
  TestBoard listening;
  TestBoard closed(AF_INET, false);  // bound, never listening: connections are refused
  ASSERT_TRUE(listening.ready());
  ASSERT_TRUE(closed.ready());
  struct Case {
    std::string open_string;
    int error;
  };
  const Case cases[] = {
      {closed.open_string(), 152},
      {closed.open_string("telnet://127.0.0.1"), 152},
      {"COM[::1x]:23:2400,N,8,1,DT", 151},  // not an address: no look-up is tried
      {"COM[::1]23:2400,N,8,1,DT", 64},     // not a board, not a device
      {"COM127.0.0.1:99999:2400,N,8,1,DT", 64},
      {listening.open_string("127.0.0.1", "115200"), 64},
      {listening.open_string("127.0.0.1", "2400.5"), 64},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { OpenByteLink(c.open_string); }), c.error) << c.open_string;
  EXPECT_FALSE(listening.accept(100ms));  // a bad speed is found before anything connects
}

TEST(TelnetLink, ConnectGivesUpAtItsLimit) {
  // A listener whose queue is full drops further attempts unanswered.
  TestBoard full(AF_INET, true, 0);
  ASSERT_TRUE(full.ready());
  std::vector<int> fillers;
  TelnetLinkSettings settings;
  settings.connect_limit = 300ms;
  TelnetAddress address{"127.0.0.1", full.port(), false};
  int error = 0;
  for (int i = 0; i < 8 && error == 0; ++i) {
    try {
      auto link = OpenTelnetLink(address, settings);
      fillers.push_back(dup(link->fd()));  // keep the queue full
    } catch (const RunTimeError& e) {
      error = e.number();
    }
  }
  for (int fd : fillers) ::close(fd);
  EXPECT_EQ(error, 153);
}

// A connect that gets no answer: the user is told once what is being
// reached, and Alt-X ends the wait at once, the keys before it kept.
TEST(TelnetLink, ConnectWithNoAnswerSaysWhatItReachesAndAltXEndsIt) {
  TestBoard full(AF_INET, true, 0);
  ASSERT_TRUE(full.ready());
  TelnetLinkSettings quick;
  quick.connect_limit = 300ms;
  TelnetAddress address{"127.0.0.1", full.port(), false};
  std::vector<std::unique_ptr<ByteLink>> fillers;
  for (int i = 0; i < 8; ++i) {
    try {
      fillers.push_back(OpenTelnetLink(address, quick));  // until the queue is full
    } catch (const RunTimeError& e) {
      ASSERT_EQ(e.number(), 153);
      break;
    }
  }
  Platform p;
  auto keys = std::make_unique<QueueKeyboard>();
  QueueKeyboard& typed = *keys;
  p.keyboard = std::move(keys);
  std::vector<std::string> said;
  TelnetLinkSettings settings;  // the usual limit: only Alt-X ends this soon
  settings.connect.connecting = [&](const std::string& board) {
    said.push_back(board);
    typed.push("a");
    typed.push(std::string("\0\x2d", 2));  // Alt-X
  };
  settings.connect.wait = [&](int fd, int timeout_ms) { p.await_line_room(fd, timeout_ms); };
  EXPECT_THROW(OpenTelnetLink(address, settings), ExitKeyPressed);
  EXPECT_EQ(said, std::vector<std::string>{"127.0.0.1 port " + full.port()});
  EXPECT_EQ(p.keyboard->poll_key(), "a");
}

TEST(TelnetLink, PacedTextComesAtTheLineSpeedWithoutSpinning) {
  TestBoard board;
  TelnetLinkSettings settings;
  settings.pace_bits_per_second = 2400;  // a byte each 4.2 ms
  auto link = OpenTelnetLink({"127.0.0.1", board.port(), false}, settings);
  ASSERT_TRUE(board.accept());
  const std::string text = "The quick brown fox jumps";  // 25 bytes
  board.send(text);
  board.hang_up();
  usleep(100000);  // the text and the hang-up have both arrived
  size_t at_once = link->waiting();
  EXPECT_GE(at_once, 1u);
  EXPECT_LT(at_once, text.size());
  EXPECT_FALSE(link->hung_up());  // the rest is still to come

  std::string got = link->read(at_once);
  int wakeups = 0;
  auto deadline = std::chrono::steady_clock::now() + 2s;
  while (got.size() < text.size() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{link->fd(), POLLIN, 0};
    poll(&p, 1, 1000);
    ++wakeups;
    got += link->read(link->waiting());
  }
  EXPECT_EQ(got, text);
  EXPECT_LE(wakeups, 100);  // woken by the pace, not by a busy descriptor
  EXPECT_TRUE(link->hung_up());
}

// A board that reads nothing: a write that makes no progress for the send
// limit is 24, and Alt-X typed while it waits ends the wait at once, the
// keys before it kept for later.
TEST(TelnetLink, BoardThatTakesNothingNeverHoldsTheUser) {
  TestBoard board;
  TelnetLinkSettings settings;
  settings.send_limit = 300ms;
  auto link = OpenTelnetLink({"127.0.0.1", board.port(), false}, settings);
  ASSERT_TRUE(board.accept());
  Platform p;
  auto keys = std::make_unique<QueueKeyboard>();
  QueueKeyboard& typed = *keys;
  p.keyboard = std::move(keys);
  p.adopt_link(*link);
  const std::string lots(64 << 20, 'x');  // more than the socket buffers hold
  EXPECT_EQ(ErrorOf([&] { link->write(lots); }), 24);
  typed.push("a");
  typed.push(std::string("\0\x2d", 2));  // Alt-X
  EXPECT_THROW(link->write(lots), ExitKeyPressed);
  EXPECT_EQ(p.keyboard->poll_key(), "a");
}

// A board that sends nothing but commands (WILL for an option no one wants,
// TERMINAL-TYPE SEND), as fast as it can, and reads none of the answers.
TEST(TelnetLink, ACommandStormIsTakenInBoundedLooksAndItsAnswersDoNotPileUp) {
  constexpr size_t kBudget = 64 * 1024;
  TestBoard board;
  int small = 16 * 1024;  // the board's queue fills at once: answers wait on our side
  setsockopt(board.listener(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  auto link = OpenTelnetLink({"127.0.0.1", board.port(), false}, {});
  ASSERT_TRUE(board.accept());
  int send_buffer = 64 * 1024, receive_buffer = 1 << 20;
  setsockopt(link->fd(), SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
  setsockopt(link->fd(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  board.send(Bytes({kIac, kDo, kTerminalType}));
  Settle(*link);

  const std::string unit = Bytes({kIac, kWill, 99, kIac, kSb, kTerminalType, 1, kIac, kSe});
  std::string storm;
  while (storm.size() < 64 * 1024) storm += unit;
  size_t at = 0, offered = 0;
  auto offer = [&] {
    ssize_t sent = ::send(board.client(), storm.data() + at, storm.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent <= 0) return;
    at = (at + static_cast<size_t>(sent)) % storm.size();
    offered += static_cast<size_t>(sent);
  };
  auto unread = [&] {
    int n = 0;
    ioctl(link->fd(), FIONREAD, &n);
    return static_cast<size_t>(n);
  };

  // One look takes at most its budget of wire bytes, however many wait.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       unread() < 2 * kBudget && std::chrono::steady_clock::now() < deadline;) {
    offer();
    pollfd p{board.client(), POLLOUT, 0};
    poll(&p, 1, 20);
  }
  const size_t before = unread();
  ASSERT_GE(before, 2 * kBudget);
  EXPECT_EQ(link->waiting(), 0u);
  EXPECT_GE(unread() + kBudget, before);

  // Look after look the answers are made, and those the board never takes
  // stay bounded: once it reads again it gets what the sockets held and a
  // bounded remainder, not an answer to each of megabytes of commands.
  while (offered < (8u << 20)) {
    offer();
    link->waiting();
  }
  std::string answers;
  std::thread reader([&] {
    char buffer[4096];
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         answers.find("END") == std::string::npos && std::chrono::steady_clock::now() < deadline;) {
      pollfd p{board.client(), POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t k = ::recv(board.client(), buffer, sizeof buffer, 0);
      if (k <= 0) break;
      answers.append(buffer, static_cast<size_t>(k));
    }
  });
  link->write("END");
  reader.join();
  EXPECT_TRUE(answers.ends_with("END"));
  EXPECT_LT(answers.size(), size_t{1} << 20);
  EXPECT_NE(answers.find(Bytes({kIac, kDont, 99})), std::string::npos) << "the storm is answered while it can be";
}

}  // namespace
}  // namespace dorvane
