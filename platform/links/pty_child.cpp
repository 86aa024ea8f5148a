/*
 * Starts a program on a new pseudo-terminal with its stderr on a separate pipe. StartOnPty finds
 * the path and builds the argument and environment arrays before the fork, because allocating
 * memory in the child afterwards could deadlock. The child then wires up its descriptors and
 * execs, while the parent closes its copies of the child's ends and returns the other two with the
 * pid. Closing both descriptors and reaping the process is left to the caller, as PtyChild does
 * neither.
 */
#include "platform/links/pty_child.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/base/program_path.h"
#include "platform/base/run_time_error.h"

extern char** environ;

namespace dorvane {
namespace {

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::string found = FindOnPath(name);
  if (!found.empty()) return found;
  raise_error(kSshClientFailed, "cannot start " + name + ": it is not on the PATH");
}

// Our environment with the program's entries in place of those of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Names are compared whole, up to the "=", so a change to TERM leaves TERMINFO alone.
    for (const std::string& c : changes) replaced = replaced || std::string_view(c).substr(0, c.find('=')) == name;
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

// The pointers lead into texts, which must stay alive and unchanged until the exec.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeProgram(int slave, int error_out, const char* path, char** argv, char** envp) {
  // Only a session leader without a controlling terminal can acquire one, so setsid comes before
  // TIOCSCTTY.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(error_out, STDERR_FILENO);
  close_range(3, ~0U, 0);
  signal(SIGPIPE, SIG_DFL);  // ignored here, and an ignored signal stays so across exec
  // The blocked-signal mask also survives exec, so it is emptied for the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(path, argv, envp);
  const char* why = strerror(errno);
  const char* parts[] = {"cannot start ", path, ": ", why, "\r\n"};
  for (const char* part : parts) (void)!write(STDERR_FILENO, part, strlen(part));
  _exit(255);
}

}  // namespace

PtyChild StartOnPty(const PtyProgram& program) {
  std::string path = FindProgram(program.argv.at(0));
  std::vector<std::string> args = program.argv, env = Environment(program.environment);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);

  PtyChild child;
  int slave = -1, error_pipe[2] = {-1, -1};
  winsize size{};
  size.ws_row = program.rows;
  size.ws_col = program.columns;
  if (openpty(&child.terminal, &slave, nullptr, nullptr, &size) < 0 || pipe2(error_pipe, O_CLOEXEC) < 0) {
    int e = errno;
    Close(child.terminal);
    Close(slave);
    raise_from_errno(e);
  }
  fcntl(child.terminal, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  child.pid = fork();
  if (child.pid == 0) BecomeProgram(slave, error_pipe[1], path.c_str(), argv.data(), envp.data());
  // Saved at once, since the closes below may overwrite the errno that fork left.
  int e = errno;
  // If the parent kept these ends open, neither the terminal nor the pipe would report that the
  // child's side had closed.
  Close(slave);
  Close(error_pipe[1]);
  child.diagnostics = error_pipe[0];
  if (child.pid < 0) {
    Close(child.terminal);
    Close(child.diagnostics);
    raise_from_errno(e);
  }
  fcntl(child.terminal, F_SETFL, fcntl(child.terminal, F_GETFL) | O_NONBLOCK);
  fcntl(child.diagnostics, F_SETFL, fcntl(child.diagnostics, F_GETFL) | O_NONBLOCK);
  return child;
}

}  // namespace dorvane
