/*
 * Starts other programs, as a child or in this process's place, and supplies the command tail and
 * the date. shell() runs its child between the suspend_ and resume_ hooks and then returns. run()
 * and return_to_dorvane() start nothing themselves: they throw a HandOver, and ExecHandOver turns
 * one into an execv once the stack is unwound. dorvane's own arguments cross that exec in a
 * record, which return_to_dorvane() prefers to the command line it is given. Ignored signals and
 * the signal mask pass to a new program, so both ways of starting reset them.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/hand_over_record.h"
#include "platform/run_time_error.h"
#include "platform/text.h"

extern char** environ;

namespace dorvane {
namespace {

constexpr const char* kDorvaneArguments = "DORVANE_ARGV";

// Signals a started program must see at their defaults, whatever dorvane
// does with them.
constexpr int kDefaultSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP,
                                   SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH};

// The regular-file test is needed because access(X_OK) also succeeds for a directory that may be
// searched.
bool IsProgram(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// "bin/dorvane" gives "bin", "/dorvane" gives "/" and a bare "dorvane" gives ".", so the result is
// never empty and a "/" and a name can follow it.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string SelfDirectory(const std::string& self_path) {
  if (self_path.find('/') != std::string::npos) return DirectoryOf(self_path);
  // A bare name tells no directory, so the running executable's link is read instead. readlink
  // writes no terminating zero, hence the length passed to the string; when the link cannot be
  // read, the current directory stands in.
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? DirectoryOf(std::string(buffer, static_cast<size_t>(n))) : ".";
}

// A DOS program name ("ZAXCON.EXE") is the sibling program's name in lower
// case without ".EXE"; any other word is taken as it is.
std::string ProgramName(const std::string& word) {
  constexpr std::string_view kExe = ".exe";
  std::string lower;
  for (char c : word) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // "ZAXCON.EXE" becomes "zaxcon". The size must exceed the suffix, so a word that is only ".EXE"
  // is not cut down to an empty name.
  if (lower.size() > kExe.size() && lower.ends_with(kExe)) return lower.substr(0, lower.size() - kExe.size());
  return word;
}

// The program a command's first word names: a path as it is; otherwise the
// program beside dorvane, then the first on PATH. "" when there is none.
std::string ResolveProgram(const std::string& word, const std::string& self_path) {
  // Not checked here: a path that names no program fails later in execv, whose errno goes into the
  // message.
  if (word.find('/') != std::string::npos) return word;
  std::string name = ProgramName(word);
  std::string sibling = SelfDirectory(self_path) + "/" + name;
  if (IsProgram(sibling)) return sibling;
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t at = 0;
  for (;;) {
    size_t colon = dirs.find(':', at);
    std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    // An empty PATH entry means the current directory: "/a::/b" tries /a, then ".", then /b. An
    // empty PATH still makes one pass, with ".".
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (IsProgram(candidate)) return candidate;
    if (colon == std::string::npos) return "";
    at = colon + 1;
  }
}

// An exec keeps ignored signals ignored and blocked ones blocked, so without this the new program
// could start deaf to Ctrl-C or to a closed pipe.
void ResetSignalsForExec() {
  for (int sig : kDefaultSignals) std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Gives the terminal's foreground back to this process group when a shell
// with job control left it elsewhere.
void ReclaimTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  // A background process group that calls tcsetpgrp gets SIGTTOU, which by default would stop
  // dorvane right here; it is ignored for this one call and then put back.
  auto old = std::signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  std::signal(SIGTTOU, old);
}

// Starts program (no shell in between) and waits for it. Returns 0 or the
// errno that kept it from starting. Like system(3), dorvane ignores the
// keyboard's signals meanwhile; they belong to the program.
int RunAndWait(const std::string& program) {
  struct sigaction ignore {}, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  // Set before the spawn, so that no Ctrl-C can reach dorvane between the child's start and the
  // wait. The child would inherit the ignoring, which is why the spawn attributes below name these
  // signals again.
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : kDefaultSignals) sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number rather than setting errno. Only a name without a slash is
  // searched for on PATH.
  int error = program.find('/') != std::string::npos
                  ? posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ)
                  : posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (error == 0) {
    int status;
    // A signal handled during the wait interrupts it with EINTR; leaving then would take the
    // terminal back from a program still running.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ReclaimTerminal();
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return error;
}

}  // namespace

SystemProcess::SystemProcess(int argc, char** argv, int first_operand) {
  for (int i = first_operand; i < argc; ++i) {
    if (i > first_operand) tail_ += ' ';
    tail_ += argv[i];
  }
  // For a tail of blanks alone find_first_not_of gives npos, and erasing that many characters
  // empties it.
  tail_.erase(0, tail_.find_first_not_of(' '));
}

std::string SystemProcess::today() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%m-%d-%Y", &local);
  return buffer;
}

void SystemProcess::shell() {
  constexpr const char* kFallback = "/bin/sh";
  const char* env = getenv("SHELL");
  std::string program = env && *env ? env : kFallback;
  if (suspend_) suspend_();
  int error;
  // Whatever is thrown on the way, resume_ runs before it goes further, so the terminal is not
  // left given up.
  try {
    error = RunAndWait(program);
    // A $SHELL that is gone or broken must not cost the user the shell.
    if (error != 0 && program != kFallback) {
      std::fprintf(stderr, "dorvane: cannot start the shell %s (SHELL): %s; starting %s instead.\n", program.c_str(),
                   std::strerror(error), kFallback);
      error = RunAndWait(kFallback);
    }
  } catch (...) {
    if (resume_) resume_();
    throw;
  }
  if (resume_) resume_();
  // Raised only after resume_, so the handler finds the terminal taken again. An ENOENT, for
  // example, arrives as run-time error 53.
  if (error != 0) raise_from_errno(error);
}

void SystemProcess::set_terminal_hooks(std::function<void()> suspend, std::function<void()> resume) {
  suspend_ = std::move(suspend);
  resume_ = std::move(resume);
}

std::string HandOver::command() const {
  std::string text = program;
  for (const std::string& a : arguments) text += " " + a;
  return text;
}

void Process::run(const std::string& command) {
  size_t blank = command.find(' ');
  // "ZAXCON.EXE A B" gives the program "ZAXCON.EXE" and the single argument "A B"; with no blank
  // there is no argument at all, rather than an empty one.
  if (blank == std::string::npos) throw HandOver{command, {}};
  throw HandOver{command.substr(0, blank), {command.substr(blank + 1)}};
}

void Process::return_to_dorvane(const std::string& command_line) {
  if (std::optional<std::vector<std::string>> recorded = RecordedDorvaneArguments())
    throw HandOver{"DORVANE.EXE", *recorded};
  const std::vector<std::string_view> words = words_of(command_line);
  // The HandOver holds strings of its own, so it outlives the views and the command line while the
  // stack unwinds.
  throw HandOver{"DORVANE.EXE", {words.begin(), words.end()}};
}

std::string ExecHandOver(const HandOver& hand_over, const std::string& self_path) {
  const std::string& word = hand_over.program;
  if (word.empty()) return "dorvane: nothing to start (the command is empty)";
  std::string program = ResolveProgram(word, self_path);
  if (program.empty())
    return "dorvane: cannot start " + word + ": no program \"" + ProgramName(word) + "\" beside dorvane (" +
           SelfDirectory(self_path) + ") or on PATH";
  std::vector<std::string> arguments = hand_over.arguments;
  // These pointers lead into program and arguments, so neither may change before execv, which
  // needs the closing null.
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  ResetSignalsForExec();
  execv(program.c_str(), argv.data());
  return "dorvane: cannot start " + word + " (" + program + "): " + std::strerror(errno);
}

void RecordDorvaneArguments(int argc, char** argv) {
  // The min keeps the range valid when argc is 0 and there is not even a program name to skip.
  WriteHandOverRecord(kDorvaneArguments, std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::optional<std::vector<std::string>> RecordedDorvaneArguments() { return ReadHandOverRecord(kDorvaneArguments); }

void ForgetDorvaneArguments() { EraseHandOverRecord(kDorvaneArguments); }

}  // namespace dorvane
