// The serial channel on a TCP connection that speaks telnet. The socket's
// queue and the bytes already decoded form the receive buffer.
#include "platform/links/telnet_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/base/run_time_error.h"
#include "platform/links/telnet_codec.h"
#include "platform/links/telnet_pacing.h"

namespace dorvane {
namespace {

using Clock = std::chrono::steady_clock;

// A board that has gone is a failed send, not a SIGPIPE.
ssize_t SendWithoutSignal(int fd, const void* data, size_t size) { return send(fd, data, size, MSG_NOSIGNAL); }

constexpr size_t kReadPiece = 4096;
// Beyond this much undelivered text (paced text piles up) the socket is left
// unread: the board is held back by TCP itself and nothing is lost.
constexpr size_t kHoldLimit = 64 * 1024;
// Wire bytes, commands included, taken in at one look: a board that sends
// nothing but commands still lets the keyboard be read between looks.
constexpr size_t kLookBudget = 64 * 1024;
// Answers a board has not taken yet; beyond this a board that reads none of
// them gets no more.
constexpr size_t kAnswersHeld = 64 * 1024;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on one descriptor until the deadline; false when it passed.
bool AwaitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, MillisecondsLeft(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return true;  // let the caller's next call report it
  }
}

// Said once, the first time a connect has to be waited for.
struct ConnectWatch {
  const ConnectWaits& waits;
  std::string board;  // "host port 23"
  bool said = false;

  void wait(int fd, Clock::time_point deadline) {
    if (!said && waits.connecting) waits.connecting(board);
    said = true;
    if (waits.wait)
      waits.wait(fd, MillisecondsLeft(deadline));
    else
      AwaitReady(fd, POLLOUT, deadline);
  }
};

// The errno the connect under way ended with (0: connected), ETIMEDOUT at
// the deadline.
int AwaitConnected(int fd, Clock::time_point deadline, ConnectWatch& watch) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, 0);
    if (ready > 0) {
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0) error = errno;
      return error;
    }
    if (ready < 0 && errno != EINTR) return errno;
    if (MillisecondsLeft(deadline) == 0) return ETIMEDOUT;
    watch.wait(fd, deadline);
  }
}

// One connect attempt; the socket, or -1 with the failure's errno in error.
// Whatever the wait throws (Alt-X) leaves with the socket closed.
int ConnectTo(const addrinfo& ai, Clock::time_point deadline, ConnectWatch& watch, int& error) {
  int fd = socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (connect(fd, ai.ai_addr, ai.ai_addrlen) == 0) return fd;
  error = errno;
  if (error == EINPROGRESS) {
    try {
      error = AwaitConnected(fd, deadline, watch);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (error == 0) return fd;
  }
  ::close(fd);
  return -1;
}

int Connect(const TelnetAddress& address, const TelnetLinkSettings& settings) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (address.numeric ? AI_NUMERICHOST : 0);
  addrinfo* found = nullptr;
  int rc = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
  if (rc == EAI_SYSTEM) raise_error(DosNetworkErrorFromErrno(errno), address.host + ": " + std::strerror(errno));
  if (rc != 0) raise_error(kHostNameNotFound, address.host + ": " + gai_strerror(rc));
  auto deadline = Clock::now() + settings.connect_limit;
  ConnectWatch watch{settings.connect, address.host + " port " + address.port};
  int fd = -1, error = ETIMEDOUT;
  try {
    for (addrinfo* ai = found; ai && fd < 0 && Clock::now() < deadline; ai = ai->ai_next)
      fd = ConnectTo(*ai, deadline, watch, error);
  } catch (...) {
    freeaddrinfo(found);
    throw;
  }
  freeaddrinfo(found);
  if (fd < 0)
    raise_error(DosNetworkErrorFromErrno(error), address.host + " port " + address.port + ": " + std::strerror(error));
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // a key goes out as it is typed
  // A SYNCH's IAC DM comes as urgent data: kept in line, the DM follows its
  // IAC and is read as the command it is, not as a stray byte.
  setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
  return fd;
}

// The wake-up for paced text: one descriptor that is readable when the
// socket is, or when the next held byte falls due.
class PaceWakeup {
 public:
  explicit PaceWakeup(int socket) : socket_(socket) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (epoll_ < 0 || timer_ < 0) {
      int e = errno;
      close();
      raise_from_errno(e);
    }
    add(timer_);
    watch_socket(true);
  }
  ~PaceWakeup() { close(); }
  PaceWakeup(const PaceWakeup&) = delete;
  PaceWakeup& operator=(const PaceWakeup&) = delete;

  int fd() const { return epoll_; }

  void watch_socket(bool on) {
    if (on == watching_) return;
    if (on)
      add(socket_);
    else
      epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    watching_ = on;
  }

  // Armed for the moment given, or disarmed; a past expiry is cleared first.
  void alarm(std::optional<Clock::time_point> when) {
    uint64_t expirations;
    while (::read(timer_, &expirations, sizeof expirations) > 0) {
    }
    itimerspec spec{};
    if (when) {
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when->time_since_epoch()).count();
      if (ns <= 0) ns = 1;  // zero would disarm
      spec.it_value.tv_sec = ns / 1'000'000'000;
      spec.it_value.tv_nsec = ns % 1'000'000'000;
    }
    timerfd_settime(timer_, TFD_TIMER_ABSTIME, &spec, nullptr);
  }

  void close() {
    if (epoll_ >= 0) ::close(epoll_);
    if (timer_ >= 0) ::close(timer_);
    epoll_ = timer_ = -1;
  }

 private:
  void add(int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  }

  int socket_;
  int epoll_ = -1, timer_ = -1;
  bool watching_ = false;
};

class TelnetLink : public ByteLink {
 public:
  TelnetLink(int fd, const TelnetLinkSettings& settings)
      : fd_(fd), send_limit_(settings.send_limit), codec_(TerminalProfile(settings.line_speed)) {
    if (settings.pace_bits_per_second > 0) {
      pacer_.emplace(settings.pace_bits_per_second);
      wakeup_.emplace(fd);
    }
    codec_.open();
    flush_output();
  }
  ~TelnetLink() override { close(); }

  size_t waiting() override {
    take_input();
    release_due();
    return released_;
  }

  std::string read(size_t n) override {
    n = std::min(n, released_);
    std::string bytes = inbox_.substr(0, n);
    inbox_.erase(0, n);
    released_ -= n;
    return bytes;
  }

  // Once the board has gone, whatever is sent is dropped: there is no one
  // to tell, and the terminal stays usable.
  void write(std::string_view bytes) override {
    if (fd_ < 0 || board_gone_) return;
    codec_.send(bytes);
    flush_output();
  }

  // A CR typed alone goes as CR NUL even when an LF was typed next, as it
  // does when each key is sent by itself.
  void write_keys(std::string_view keys) override {
    if (fd_ < 0 || board_gone_) return;
    while (!keys.empty()) {
      const size_t end = std::min(keys.find('\r'), keys.size() - 1) + 1;
      codec_.send(keys.substr(0, end));
      keys.remove_prefix(end);
    }
    flush_output();
  }

  int fd() const override {
    if (fd_ < 0) return -1;
    return wakeup_ ? wakeup_->fd() : fd_;
  }

  // Bytes the pacing still holds back wake the wait by its timer.
  size_t held() const override { return released_; }
  bool writes_transparently() const override { return codec_.local_enabled(telnet_option::kBinary); }
  bool hung_up() const override { return board_gone_ && released_ == inbox_.size(); }

  bool close_connection() override {
    close();
    board_gone_ = true;
    inbox_.clear();
    released_ = 0;
    return true;
  }

  void close() override {
    if (fd_ < 0) return;
    wakeup_.reset();
    ::close(fd_);
    fd_ = -1;
  }

 private:
  // Reads what the socket holds (to its end, so that a hang-up right behind
  // the last text is seen at once, unless the look's budget ends first),
  // decodes it and answers the negotiation as the commands come.
  void take_input() {
    if (fd_ < 0 || board_gone_) return;
    char piece[kReadPiece];
    for (size_t taken = 0; taken < kLookBudget;) {
      if (inbox_.size() >= kHoldLimit) break;
      ssize_t got = recv(fd_, piece, std::min(sizeof piece, kLookBudget - taken), 0);
      if (got > 0) {
        taken += static_cast<size_t>(got);
        codec_.receive({piece, static_cast<size_t>(got)}, inbox_);
        send_answers();
      } else if (got == 0) {
        board_gone_ = true;
        break;
      } else if (errno == EINTR) {
        continue;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        break;
      } else {
        board_gone_ = true;  // reset or worse: the connection is over
        break;
      }
    }
    if (wakeup_) wakeup_->watch_socket(!board_gone_ && inbox_.size() < kHoldLimit);
  }

  void release_due() {
    if (!pacer_ || !wakeup_) {
      released_ = inbox_.size();
      return;
    }
    released_ += pacer_->due(inbox_.size() - released_, Clock::now());
    bool held = released_ < inbox_.size();
    wakeup_->alarm(held ? std::optional(pacer_->next_due()) : std::nullopt);
  }

  // Sends the answers the codec has made, as far as the socket takes them
  // now; the rest waits for the next look or write.
  void send_answers() {
    std::string out = codec_.take_output();
    if (unanswered_.size() + out.size() <= kAnswersHeld) unanswered_ += out;
    while (!board_gone_ && !unanswered_.empty()) {
      ssize_t sent = send(fd_, unanswered_.data(), unanswered_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        unanswered_.erase(0, static_cast<size_t>(sent));
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else {
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) board_gone_ = true;
        break;
      }
    }
  }

  // Sends what the codec has queued, behind the answers still held. A board
  // that takes nothing for the send limit is a device timeout, as a modem's
  // missing handshake is.
  void flush_output() {
    const std::string out = std::exchange(unanswered_, std::string()) + codec_.take_output();
    if (!board_gone_ && !write_all(fd_, out, send_limit_, SendWithoutSignal)) board_gone_ = true;
  }

  int fd_;
  std::chrono::milliseconds send_limit_;
  TelnetCodec codec_;
  std::optional<LinePacer> pacer_;
  std::optional<PaceWakeup> wakeup_;
  std::string unanswered_;  // answers the board has not taken yet
  std::string inbox_;       // data bytes received, in arrival order
  size_t released_ = 0;     // how many of them are waiting (all, unless paced)
  bool board_gone_ = false;
};

}  // namespace

TelnetLinkSettings TelnetSettingsFor(long bits_per_second) {
  TelnetLinkSettings settings;
  settings.line_speed = bits_per_second;
  const char* pace = std::getenv("DORVANE_PACE");
  if (pace && std::string_view(pace) == "1") settings.pace_bits_per_second = bits_per_second;
  return settings;
}

std::unique_ptr<ByteLink> OpenTelnetLink(const TelnetAddress& address, const TelnetLinkSettings& settings) {
  int fd = Connect(address, settings);
  try {
    return std::make_unique<TelnetLink>(fd, settings);
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace dorvane
