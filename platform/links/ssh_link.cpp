// The serial channel on the system's SSH client. The client's terminal (the
// pty master) carries the session; its stderr carries what it has to say
// about the connection, which the user sees until the session begins and
// which names the cause when it fails.
#include "platform/links/ssh_link.h"

#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/base/run_time_error.h"
#include "platform/links/pty_child.h"
#include "platform/links/ssh_diagnosis.h"

namespace dorvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadPiece = 4096;
// Beyond this much undelivered text the terminal is left unread: the client,
// and through it the board, is held back and nothing is lost.
constexpr size_t kHoldLimit = 64 * 1024;
// Bytes taken off the client's stderr at one look: a client that keeps
// talking still lets the keyboard be read between looks.
constexpr size_t kLookBudget = 64 * 1024;
// What is kept of the client's messages to tell the cause.
constexpr size_t kMessagesKept = 4096;
// How long a client that is told to end may take before it is killed.
constexpr int kEndGraceMs = 1000;

// A descriptor that is readable once the process has ended, or -1 where
// the kernel has none.
int ProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  return -1;
#endif
}

class SshLink : public ByteLink {
 public:
  SshLink(PtyChild child, std::string name, std::chrono::milliseconds send_limit)
      : child_(child), name_(std::move(name)), send_limit_(send_limit) {
    process_ = ProcessDescriptor(child_.pid);
    wakeup_ = epoll_create1(EPOLL_CLOEXEC);
    if (wakeup_ < 0) {
      int e = errno;
      close();
      raise_from_errno(e);
    }
    for (int fd : {child_.terminal, child_.diagnostics, process_}) watch(fd);
  }
  ~SshLink() override { close(); }

  size_t waiting() override {
    take_input();
    if (failure_) raise_error(failure_->number(), failure_->cause());
    return inbox_.size();
  }

  std::string read(size_t n) override {
    n = std::min(n, inbox_.size());
    std::string bytes = inbox_.substr(0, n);
    inbox_.erase(0, n);
    return bytes;
  }

  // Once the client has gone, whatever is sent is dropped, as on a telnet
  // line whose board has gone. A client that takes nothing for the send
  // limit is a device timeout.
  void write(std::string_view bytes) override {
    // A failure is the client's side closing: its end is seen at the next look.
    if (child_.terminal >= 0) write_all(child_.terminal, bytes, send_limit_);
  }

  int fd() const override { return wakeup_; }
  size_t held() const override { return inbox_.size(); }

  bool hung_up() const override { return ended_ && !failure_ && inbox_.empty(); }

  bool close_connection() override {
    close();
    ended_ = true;
    failure_.reset();
    inbox_.clear();
    return true;
  }

  void close() override {
    if (child_.pid > 0) {
      close_descriptor(child_.terminal);  // the client's terminal hangs up
      kill(child_.pid, SIGTERM);
      if (process_ >= 0) {
        pollfd ended{process_, POLLIN, 0};
        while (poll(&ended, 1, kEndGraceMs) < 0 && errno == EINTR) {
        }
        if (!(ended.revents & POLLIN)) kill(child_.pid, SIGKILL);
      }
      while (waitpid(child_.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      child_.pid = -1;
    }
    release();
  }

 private:
  void watch(int fd) {
    if (fd < 0 || wakeup_ < 0) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(wakeup_, EPOLL_CTL_ADD, fd, &event);
  }

  void close_descriptor(int& fd) {
    if (fd < 0) return;
    if (wakeup_ >= 0) epoll_ctl(wakeup_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    fd = -1;
  }

  void release() {
    close_descriptor(child_.terminal);
    close_descriptor(child_.diagnostics);
    close_descriptor(process_);
    if (wakeup_ >= 0) ::close(wakeup_);
    wakeup_ = -1;
  }

  void take_input() {
    if (ended_) return;
    note_session();
    read_both();
    int status = 0;
    pid_t done = waitpid(child_.pid, &status, WNOHANG);
    // Without a process descriptor the terminal's hang-up is the cue: the
    // client closes it as it exits.
    if (done == 0 && child_.terminal < 0 && process_ < 0) done = waitpid(child_.pid, &status, 0);
    if (done != child_.pid) return;
    child_.pid = -1;
    read_both();  // what it wrote before it ended
    finish(status);
  }

  // The client puts its terminal in raw mode once the board has given it
  // the session: from then on its messages are no longer the user's business
  // on the screen, and its end is the board's.
  void note_session() {
    termios mode;
    if (session_ || child_.terminal < 0 || tcgetattr(child_.terminal, &mode) < 0) return;
    if (mode.c_lflag & ICANON) return;
    // What the client said before it went raw is still the user's to see,
    // however late we look.
    read_both();
    session_ = true;
    messages_.clear();
  }

  // Two descriptors keep no order between them. While the client asks a
  // hidden question (its terminal cooked with echo off: a password, a
  // passphrase), the question is the last thing it wrote, so what it said
  // on stderr ("Permission denied, please try again.") came before it;
  // otherwise the terminal's text goes first (the board's last words, then
  // the client's "Connection to ... closed.").
  void read_both() {
    termios mode;
    const bool asking = child_.terminal >= 0 && tcgetattr(child_.terminal, &mode) == 0 && (mode.c_lflag & ICANON) &&
                        !(mode.c_lflag & ECHO);
    if (asking) read_messages();
    read_terminal();
    read_messages();
  }

  void read_terminal() {
    char piece[kReadPiece];
    while (child_.terminal >= 0 && inbox_.size() < kHoldLimit) {
      ssize_t got = ::read(child_.terminal, piece, sizeof piece);
      if (got > 0) {
        inbox_.append(piece, static_cast<size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else if (got < 0 && errno == EAGAIN) {
        break;
      } else {
        close_descriptor(child_.terminal);  // EIO: no one holds the terminal any more
      }
    }
  }

  // Before the session the messages are shown, so they wait, as the
  // terminal's text does, while too much of it is undelivered.
  void read_messages() {
    char piece[kReadPiece];
    for (size_t taken = 0; child_.diagnostics >= 0 && taken < kLookBudget;) {
      if (!session_ && inbox_.size() >= kHoldLimit) break;
      ssize_t got = ::read(child_.diagnostics, piece, sizeof piece);
      if (got > 0) {
        taken += static_cast<size_t>(got);
        std::string_view text(piece, static_cast<size_t>(got));
        if (!session_) inbox_ += text;
        messages_ += text;
        if (messages_.size() > kMessagesKept) messages_.erase(0, messages_.size() - kMessagesKept);
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else if (got < 0 && errno == EAGAIN) {
        break;
      } else {
        close_descriptor(child_.diagnostics);
      }
    }
  }

  // A client that ends on its own error (255, also when it could not be
  // started) or a signal before the session began has failed to reach the
  // board; any other end is the board's (the status of its command). A
  // session too short for its raw mode to be seen still says it closed.
  void finish(int status) {
    ended_ = true;
    bool own_error = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 255);
    if (!session_ && own_error && !SshSessionClosed(messages_)) {
      SshFailure f = DiagnoseSshFailure(messages_);
      std::string cause = name_ + ": " + f.cause;
      if (!f.said.empty()) cause += ": " + f.said;
      failure_.emplace(f.number, cause);
      inbox_.clear();
    }
    release();
  }

  PtyChild child_;
  std::string name_;
  std::chrono::milliseconds send_limit_;
  int process_ = -1, wakeup_ = -1;
  std::string inbox_;     // received bytes, in arrival order
  std::string messages_;  // the tail of what the client said on stderr
  bool session_ = false, ended_ = false;
  std::optional<RunTimeError> failure_;
};

}  // namespace

std::vector<std::string> SshCommand(const SshAddress& address, const std::string& client) {
  std::vector<std::string> argv = {client, "-tt", "-e", "none"};
  if (!address.user.empty()) argv.insert(argv.end(), {"-l", address.user});
  if (!address.board.port.empty()) argv.insert(argv.end(), {"-p", address.board.port});
  argv.insert(argv.end(), {"--", address.board.host});
  return argv;
}

std::unique_ptr<ByteLink> OpenSshLink(const SshAddress& address, const SshLinkSettings& settings) {
  PtyChild child = StartOnPty({SshCommand(address, settings.client), {"TERM=ansi"}});
  return std::make_unique<SshLink>(child, SshAddressText(address), settings.send_limit);
}

}  // namespace dorvane
