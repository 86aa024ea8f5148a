#include "sim/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/base/write_all.h"
#include "sim/telnet_transport.h"

namespace gamesim {
namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void InstallSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: poll returns EINTR and the loop ends
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Received bytes to the log and the game; the replies out in chunks.
class Pump {
 public:
  Pump(Game& game, const Options& o, int log_fd, int timed_log_fd)
      : game_(game), o_(o), log_fd_(log_fd), timed_log_fd_(timed_log_fd) {}

  // From here on both directions go through telnet (--listen).
  void use_telnet(BoardTelnet& telnet) {
    telnet_ = &telnet;
    pending_ += telnet.opening();
  }
  void queue(const std::string& bytes) {
    if (bytes.empty()) return;
    if (!pending() && o_.reply_delay_ms > 0)
      next_due_ = std::max(next_due_, Clock::now() + std::chrono::milliseconds(o_.reply_delay_ms));
    pending_ += telnet_ ? telnet_->to_terminal(bytes) : bytes;
  }
  void take(const char* buf, size_t n) {
    std::string data(buf, n);
    if (telnet_) data = telnet_->from_terminal(data, pending_);
    if (log_fd_ >= 0) dorvane::WriteAll(log_fd_, data);
    if (timed_log_fd_ >= 0 && !data.empty()) {
      const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
      std::string lines;
      for (unsigned char b : data) lines += std::to_string(ms) + " " + std::to_string(b) + "\n";
      dorvane::WriteAll(timed_log_fd_, lines);
    }
    if (!data.empty()) queue(game_.receive(data));
  }
  bool pending() const { return sent_ < pending_.size(); }
  // The player quit and the farewell has gone out: the session is over.
  bool finished() const { return game_.player_left() && !pending(); }
  bool due() const { return pending() && Clock::now() >= next_due_; }
  // Milliseconds until the next chunk may go, -1 when nothing waits.
  int timeout_ms() const {
    if (!pending()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_due_ - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) + 1 : 0;
  }
  // Writes what is due without blocking; false when the other side is gone.
  bool write_due(int fd) {
    while (due()) {
      size_t n = pending_.size() - sent_;
      if (o_.chunk > 0) n = std::min(n, o_.chunk - in_chunk_);
      ssize_t w = write(fd, pending_.data() + sent_, n);
      if (w < 0 && (errno == EAGAIN || errno == EINTR)) return true;
      if (w <= 0) return false;
      sent_ += static_cast<size_t>(w);
      if (o_.chunk > 0) {
        in_chunk_ += static_cast<size_t>(w);
        if (in_chunk_ == o_.chunk) {
          in_chunk_ = 0;
          next_due_ = Clock::now() + std::chrono::milliseconds(o_.chunk_delay_ms);
        }
      }
    }
    if (!pending()) {
      pending_.clear();
      sent_ = 0;
    }
    return true;
  }
  void flush_blocking(int fd) {
    dorvane::WriteAll(fd, std::string_view(pending_).substr(sent_));
    pending_.clear();
    sent_ = 0;
  }

 private:
  Game& game_;
  const Options& o_;
  int log_fd_;
  int timed_log_fd_;
  Clock::time_point started_ = Clock::now();
  BoardTelnet* telnet_ = nullptr;
  std::string pending_;
  size_t sent_ = 0;
  size_t in_chunk_ = 0;
  Clock::time_point next_due_ = Clock::now();
};

enum class Kind { Pty, Stream, Stdio };

// One loop for every transport. A pty never hangs up: ServePty holds its
// slave open for the whole run.
int Loop(Pump& pump, int in_fd, int out_fd, Kind kind) {
  char buf[4096];
  while (!g_stop) {
    pollfd fds[2];
    nfds_t n = 0;
    short in_events = POLLIN;
    if (in_fd == out_fd && pump.due()) in_events |= POLLOUT;
    fds[n++] = {in_fd, in_events, 0};
    if (in_fd != out_fd && pump.due()) fds[n++] = {out_fd, POLLOUT, 0};
    int timeout = pump.due() ? -1 : pump.timeout_ms();
    int r = poll(fds, n, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    short rev = fds[0].revents;
    if (rev & POLLIN) {
      ssize_t got = read(in_fd, buf, sizeof buf);
      if (got > 0) {
        pump.take(buf, static_cast<size_t>(got));
      } else if (got == 0) {
        if (kind == Kind::Stdio) pump.flush_blocking(out_fd);
        return 0;
      } else if (errno != EAGAIN && errno != EINTR) {
        return kind == Kind::Stdio ? 1 : 0;
      }
    } else if (rev & (POLLHUP | POLLERR)) {
      if (kind == Kind::Stdio) pump.flush_blocking(out_fd);
      return 0;
    }
    if (!pump.write_due(out_fd)) return 0;
    if (pump.finished()) return 0;
  }
  return 0;
}

// Hanging a pty up drops what its slave has not read yet: the farewell is
// given up to two seconds to be read first. The kernel moves written bytes
// to the slave a moment later, so the first look waits for that.
void AwaitRead(int slave) {
  poll(nullptr, 0, 50);
  for (int i = 0; i < 100; ++i) {
    int unread = 0;
    if (ioctl(slave, FIONREAD, &unread) < 0 || unread == 0) return;
    poll(nullptr, 0, 20);
  }
}

int ServePty(Pump& pump, std::string& error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) < 0 || unlockpt(master) < 0) {
    error = std::string("gamesim: cannot open a pseudo-terminal: ") + std::strerror(errno);
    return 1;
  }
  const char* name = ptsname(master);
  // Raw from the start: the game sees the client's bytes exactly as sent.
  // gamesim holds the slave open itself, as a modem holds a call: the line
  // stays up while dorvane hands over to a tool and comes back, and ends
  // with gamesim (a signal, or the player quitting the game).
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    error = std::string("gamesim: cannot open ") + name + ": " + std::strerror(errno);
    close(master);
    return 1;
  }
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  SetNonBlocking(master);
  std::printf("%s\n", name);
  std::fflush(stdout);
  int rc = Loop(pump, master, master, Kind::Pty);
  if (pump.finished()) AwaitRead(slave);
  close(slave);
  close(master);
  return rc;
}

int ServeTcp(Pump& pump, Game& game, int port, std::string& error) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || listen(s, 1) < 0) {
    error = "gamesim: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    if (s >= 0) close(s);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);
  int client = -1;
  while (client < 0 && !g_stop) {
    client = accept(s, nullptr, nullptr);
    if (client < 0 && errno != EINTR) {
      error = std::string("gamesim: accept failed: ") + std::strerror(errno);
      close(s);
      return 1;
    }
  }
  close(s);
  if (client < 0) return 0;
  SetNonBlocking(client);
  std::printf("telnet: connection 1 opened\n");
  std::fflush(stdout);
  BoardTelnet telnet;
  pump.use_telnet(telnet);
  pump.queue(game.connect());
  int rc = Loop(pump, client, client, Kind::Stream);
  close(client);
  std::printf("telnet: connection 1 closed\n%s\n", telnet.summary().c_str());
  std::fflush(stdout);
  return rc;
}

// A terminal on standard input is read key by key, and given back as it was.
class StdinKeys {
 public:
  StdinKeys() {
    if (!isatty(0) || tcgetattr(0, &saved_) != 0) return;
    termios t = saved_;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    active_ = tcsetattr(0, TCSANOW, &t) == 0;
  }
  ~StdinKeys() {
    if (active_) tcsetattr(0, TCSANOW, &saved_);
  }

 private:
  termios saved_{};
  bool active_ = false;
};

int ServeStdio(Pump& pump, Game& game) {
  StdinKeys keys;
  pump.queue(game.connect());
  return Loop(pump, 0, 1, Kind::Stdio);
}

}  // namespace

int Serve(Game& game, const Options& options, std::string& error) {
  InstallSignals();
  // A line that outlives every client must not outlive whoever started it
  // (a script that died before its clean-up): its end is a SIGTERM.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  int log_fd = -1, timed_log_fd = -1;
  for (auto [path, fd] : {std::pair{&options.log_path, &log_fd}, std::pair{&options.timed_log_path, &timed_log_fd}}) {
    if (path->empty()) continue;
    *fd = open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (*fd < 0) {
      error = "gamesim: cannot write the log " + *path + ": " + std::strerror(errno);
      if (log_fd >= 0) close(log_fd);
      return 1;
    }
  }
  Pump pump(game, options, log_fd, timed_log_fd);
  int rc = 0;
  switch (options.transport) {
    case Transport::Pty: rc = ServePty(pump, error); break;
    case Transport::Listen: rc = ServeTcp(pump, game, options.listen_port, error); break;
    case Transport::Stdio: rc = ServeStdio(pump, game); break;
    case Transport::None: error = "gamesim: no transport"; rc = 2;
  }
  if (log_fd >= 0) close(log_fd);
  if (timed_log_fd >= 0) close(timed_log_fd);
  return rc;
}

}  // namespace gamesim
