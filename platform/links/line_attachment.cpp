#include "platform/links/line_attachment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/run_time_error.h"
#include "platform/links/zmodem_start.h"

namespace dorvane {

const std::string_view kTransferCancel = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";

namespace {

// Enough to keep a fast line busy, little enough that the line is read
// again soon: what the program has not taken yet stops the line's reading.
constexpr size_t kBacklog = 64 * 1024;
// How long a program that was told to stop may take before it is killed.
constexpr int kStopGraceMs = 500;

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeProgram(int line, int progress, const char* dir, const char* path, char** argv) {
  dup2(line, STDIN_FILENO);
  dup2(line, STDOUT_FILENO);
  dup2(progress, STDERR_FILENO);
  close_range(3, ~0U, 0);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (chdir(dir) == 0) execv(path, argv);
  const char* why = strerror(errno);
  const char* parts[] = {"cannot start ", path, " in ", dir, ": ", why, "\n"};
  for (const char* part : parts) (void)!write(STDERR_FILENO, part, strlen(part));
  _exit(127);
}

}  // namespace

LineAttachment::LineAttachment(ByteLink& line, const LineProgram& program, std::string lead)
    : line_(line), to_program_(std::move(lead)) {
  int pair[2] = {-1, -1}, err[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) < 0 || pipe2(err, O_CLOEXEC) < 0) {
    int e = errno;
    Close(pair[0]);
    Close(pair[1]);
    raise_from_errno(e);
  }
  std::vector<std::string> args = program.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) BecomeProgram(pair[1], err[1], program.directory.c_str(), program.path.c_str(), argv.data());
  int e = errno;
  Close(pair[1]);
  Close(err[1]);
  socket_ = pair[0];
  progress_fd_ = err[0];
  if (pid_ < 0) {
    Close(socket_);
    Close(progress_fd_);
    raise_from_errno(e);
  }
  NonBlocking(socket_);
  NonBlocking(progress_fd_);
  end_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (end_fd_ >= 0) fcntl(end_fd_, F_SETFD, FD_CLOEXEC);
}

LineAttachment::~LineAttachment() {
  stop();
  Close(socket_);
  Close(progress_fd_);
  Close(end_fd_);
}

void LineAttachment::move() {
  // The line to the program, while it is not behind.
  if (!program_closed_ && to_program_.size() < kBacklog && !line_.hung_up()) {
    try {
      if (size_t n = line_.waiting(); n > 0) {
        std::string bytes = line_.read(std::min(n, kBacklog));
        if (!bytes.empty()) last_heard_ = std::chrono::steady_clock::now();
        if (ending_) after_end_ += bytes;
        to_program_ += bytes;
      }
    } catch (const RunTimeError& e) {
      // A line error loses bytes the protocol asks for again; anything else is the line's end.
      if (e.number() != kDeviceIoError) throw;
    }
  }
  while (!to_program_.empty() && !program_closed_) {
    ssize_t n = send(socket_, to_program_.data(), to_program_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      to_program_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) program_closed_ = true;  // it closed its input: gone or going
    break;
  }
  // The program to the line: one piece a turn, so the line's side is read between.
  if (socket_ >= 0) {
    char piece[16384];
    ssize_t n = recv(socket_, piece, sizeof piece, MSG_DONTWAIT);
    if (n > 0) send_on(std::string(piece, static_cast<size_t>(n)));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      Close(socket_);
      program_closed_ = true;
    }
  }
  if (progress_fd_ >= 0) {
    char piece[4096];
    ssize_t n = read(progress_fd_, piece, sizeof piece);
    if (n > 0) progress_.append(piece, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) Close(progress_fd_);
  }
  // Looked for when the kernel says it ended, or when it can say nothing.
  if (end_fd_ < 0 || end_seen_ || socket_ < 0) reap(false);
}

// The program's bytes to the line. Its ZFIN is sent once: lrzsz's rz sends
// it again for every byte that is not the "OO" it waits for, and a board
// whose sz has ended would take the repeats for typed keys.
void LineAttachment::send_on(std::string bytes) {
  if (ending_) {
    for (size_t at; (at = bytes.find(kZfin)) != std::string::npos;) {
      size_t end = at + kZfin.size();
      while (end < bytes.size() &&
             (bytes[end] == '\r' || bytes[end] == '\n' || bytes[end] == '\x8a' || bytes[end] == '\x11'))
        ++end;
      bytes.erase(at, end - at);
    }
  } else {
    const std::string seen = output_tail_ + bytes;
    if (seen.find(kZfin) != std::string::npos) ending_ = true;
    output_tail_ = seen.substr(seen.size() > kZfin.size() ? seen.size() - kZfin.size() : 0);
  }
  if (!bytes.empty()) line_.write(bytes);
}

std::string LineAttachment::take_after_end() {
  std::string text(AfterSessionEnd(after_end_));
  after_end_.clear();
  return text;
}

void LineAttachment::reap(bool block) {
  if (ended_ || pid_ < 0) return;
  int status = 0;
  pid_t got;
  do got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == pid_ || (got < 0 && errno == ECHILD)) {
    ended_ = true;
    status_ = got == pid_ ? status : 0;
  }
}

void LineAttachment::pump(int also_fd, int timeout_ms) {
  move();
  if (ended_ && socket_ < 0 && progress_fd_ < 0) return;
  pollfd set[5];
  nfds_t n = 0;
  // The line is read only while the program keeps up; bytes the link holds
  // already are not waited for.
  const bool reading = !program_closed_ && to_program_.size() < kBacklog && !line_.hung_up();
  const bool line_ready = reading && line_.held() > 0;
  int line_fd = reading ? line_.fd() : -1;
  set[n++] = {line_fd, POLLIN, 0};
  if (socket_ >= 0) set[n++] = {socket_, static_cast<short>(POLLIN | (to_program_.empty() ? 0 : POLLOUT)), 0};
  if (progress_fd_ >= 0) set[n++] = {progress_fd_, POLLIN, 0};
  // Without a process descriptor the program's end is looked for now and then.
  if (!ended_ && end_fd_ >= 0) set[n++] = {end_fd_, POLLIN, 0};
  if (also_fd >= 0) set[n++] = {also_fd, POLLIN, 0};
  int timeout = line_ready ? 0 : timeout_ms;
  if (!ended_ && end_fd_ < 0 && (timeout < 0 || timeout > 100)) timeout = 100;
  if (ended_ && socket_ < 0 && timeout < 0) timeout = 0;
  poll(set, n, timeout);
  for (nfds_t i = 0; i < n; ++i)
    if (set[i].fd == end_fd_ && set[i].revents) end_seen_ = true;
  move();
}

std::string LineAttachment::take_progress() { return std::exchange(progress_, {}); }

void LineAttachment::stop() {
  if (ended_ || pid_ < 0) return;
  kill(pid_, SIGTERM);
  if (end_fd_ >= 0) {
    pollfd end{end_fd_, POLLIN, 0};
    poll(&end, 1, kStopGraceMs);
  }
  reap(false);
  if (!ended_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
}

void LineAttachment::cancel() {
  stop();
  // What it left unsent is dropped: the board hears the cancel, not a half packet.
  to_program_.clear();
  Close(socket_);
  program_closed_ = true;
  line_.write(kTransferCancel);
}

}  // namespace dorvane
