/*
 * Starts other programs, either as children that are waited for or by replacing this process, and
 * passes arguments between dorvane and its tools. Process::run and return_to_dorvane leave by
 * throwing a HandOver, which ExecHandOver turns into an exec after ResolveProgram has found the
 * file. StartChild and StartChildIn fill a Child that ReapChild later waits for and clears, while
 * shell does both steps through RunAndWait. Around these, signals are set to defaults for the
 * started program and the terminal is given up and taken back.
 */
#include "platform/dos/process.h"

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

#include <fcntl.h>
#include <sys/syscall.h>

#include "platform/base/hand_over_record.h"
#include "platform/base/program_path.h"
#include "platform/base/run_time_error.h"
#include "platform/base/text.h"

extern char** environ;

namespace dorvane {
namespace {

constexpr const char* kDorvaneArguments = "DORVANE_ARGV";

// Signals a started program must see at their defaults, whatever dorvane
// does with them.
constexpr int kDefaultSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGPIPE,
                                   SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH};

}  // namespace

std::string SelfDirectory(const std::string& self_path) {
  if (self_path.find('/') != std::string::npos) return DirectoryOf(self_path);
  char buffer[4096];
  // Without a slash in self_path the program was found by a search, so the kernel is asked for its
  // place. readlink adds no closing zero byte, hence the string is built from the length n.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? DirectoryOf(std::string(buffer, static_cast<size_t>(n))) : ".";
}

std::string ProgramName(const std::string& word) {
  constexpr std::string_view kExe = ".exe";
  std::string lower;
  for (char c : word) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // "DIAL.EXE" becomes "dial", but "Dial" without the suffix keeps its letters, and ".exe" alone
  // is left whole because nothing would remain.
  if (lower.size() > kExe.size() && lower.ends_with(kExe)) return lower.substr(0, lower.size() - kExe.size());
  return word;
}

std::string ResolveProgram(const std::string& word, const std::string& self_path) {
  // A word with a slash is taken as a path as it stands. Other words are looked for beside dorvane
  // first, so a sibling tool wins over a program of the same name on PATH.
  if (word.find('/') != std::string::npos) return word;
  std::string name = ProgramName(word);
  std::string sibling = SelfDirectory(self_path) + "/" + name;
  if (IsProgram(sibling)) return sibling;
  return FindOnPath(name);
}

namespace {

void ResetSignalsForExec() {
  // Exec resets handlers by itself, but ignored signals and the blocked mask pass through to the
  // new program, so both are cleared here.
  for (int sig : kDefaultSignals) std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Gives the terminal's foreground back to this process group when a shell
// with job control left it elsewhere.
void ReclaimTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  // A process in the background that calls tcsetpgrp is sent SIGTTOU, which would stop it; the
  // signal is ignored just for this call.
  auto old = std::signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  std::signal(SIGTTOU, old);
}

// The signals a started program gets at their defaults, and no mask.
struct SpawnAttributes {
  SpawnAttributes() {
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : kDefaultSignals) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    // The two sets above take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
  posix_spawnattr_t attr;
};

// Starts program (no shell in between) and waits for it. Returns 0 or the
// errno that kept it from starting. Like system(3), dorvane ignores the
// keyboard's signals meanwhile (KeyboardSignalsIgnored); they belong to the program.
int RunAndWait(const std::string& program) {
  // Set before the spawn, so no moment is left in which Ctrl-C would end dorvane too. The child
  // would inherit the ignoring, which is why SpawnAttributes puts SIGINT and SIGQUIT back to their
  // defaults there.
  KeyboardSignalsIgnored ignored;
  SpawnAttributes attributes;
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  int error = program.find('/') != std::string::npos
                  ? posix_spawn(&pid, program.c_str(), nullptr, &attributes.attr, argv, environ)
                  : posix_spawnp(&pid, program.c_str(), nullptr, &attributes.attr, argv, environ);
  if (error == 0) {
    int status;
    // A signal handled during the wait ends waitpid with EINTR while the child still runs, so it
    // is called again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An interactive shell makes its own process group the foreground one; without this the next
    // read from the terminal could stop dorvane.
    ReclaimTerminal();
  }
  return error;
}

int ProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  // Gives a descriptor that becomes readable when the process ends, so the end can be polled for
  // along with other input. It is -1 where the kernel cannot provide one.
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

SystemProcess::SystemProcess(int argc, char** argv, int first_operand) {
  for (int i = first_operand; i < argc; ++i) {
    if (i > first_operand) tail_ += ' ';
    tail_ += argv[i];
  }
  // Only the blanks at the front go. If the tail is all blanks, nothing is found and the whole of
  // it is erased.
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
  // The terminal is given up before the shell starts, and each way out below takes it back exactly
  // once: the catch for an exception, the line after it otherwise.
  if (suspend_) suspend_();
  int error;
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
  // Raised only after resume_ has run, so the error meets a terminal that is dorvane's again.
  if (error != 0) raise_from_errno(error);
}

void SystemProcess::with_terminal_given_back(const std::function<void()>& run) {
  if (suspend_) suspend_();
  try {
    run();
  } catch (...) {
    if (resume_) resume_();
    throw;
  }
  if (resume_) resume_();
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

KeyboardSignalsIgnored::KeyboardSignalsIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // The old actions are saved and put back by the destructor, so objects of this type can be
  // nested as long as the inner one ends first.
  sigaction(SIGINT, &ignore, &old_int_);
  sigaction(SIGQUIT, &ignore, &old_quit_);
}

KeyboardSignalsIgnored::~KeyboardSignalsIgnored() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGQUIT, &old_quit_, nullptr);
}

int StartChild(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, int output_fd, Child& child) {
  SpawnAttributes attributes;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With output_fd the child reads nothing from the keyboard and both its outputs go there; with
  // -1 it shares our three standard streams. The copies must be made before the closing below,
  // which would otherwise take output_fd away first.
  if (output_fd >= 0) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output_fd, STDERR_FILENO);
  }
  // Close-on-exec is set on every descriptor we open; this also covers any
  // a library opened without it.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only once words is complete: adding to it later could move the strings
  // and leave argv pointing at freed memory. The same holds for names and envp.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> names;
  for (char** e = environ; *e; ++e) names.emplace_back(*e);
  names.insert(names.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& e : names) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes.attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, and child is left untouched.
  if (error != 0) return error;
  child.pid = pid;
  child.end_fd = ProcessDescriptor(pid);
  return 0;
}

int StartChildIn(const std::string& folder, const std::string& program, const std::vector<std::string>& arguments,
                 int extra_fd, Child& child) {
  SpawnAttributes attributes;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child, in order, so only its directory changes. A relative program path
  // is therefore looked up from folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
  // extra_fd, if given, reaches the child as descriptor 3, so closing starts at 4; without it, at
  // 3.
  posix_spawn_file_actions_addclosefrom_np(&actions, extra_fd >= 0 ? 4 : STDERR_FILENO + 1);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes.attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  child.pid = pid;
  child.end_fd = ProcessDescriptor(pid);
  return 0;
}

int ReapChild(Child& child) {
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Closed before the reset, which would lose its number. After the reset the caller no longer
  // holds the pid, which the system may give to another process.
  if (child.end_fd >= 0) close(child.end_fd);
  child = Child{};
  ReclaimTerminal();
  return status;
}

std::string ChildEndText(const std::string& name, int status) {
  // status is what waitpid stored, not the exit code: on Linux exit code 2 arrives as 512 and is
  // told as 2. An exit with 0 gives "", so there is nothing to show.
  if (WIFSIGNALED(status)) return name + " ended on signal " + std::to_string(WTERMSIG(status)) + ".";
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return name + " ended with status " + std::to_string(WEXITSTATUS(status)) + ".";
  return "";
}

void Process::run(const std::string& command) {
  size_t blank = command.find(' ');
  if (blank == std::string::npos) throw HandOver{command, {}};
  // Split at the first blank only: "COMM 1 2" becomes program "COMM" with the single argument "1
  // 2".
  throw HandOver{command.substr(0, blank), {command.substr(blank + 1)}};
}

void Process::return_to_dorvane(const std::string& command_line) {
  // Recorded arguments come from the variable DorvaneArgumentsForChild writes for a child, so this
  // tool finishes through end(0) and does not start a second dorvane.
  if (RecordedDorvaneArguments()) end(0);
  const std::vector<std::string_view> words = words_of(command_line);
  throw HandOver{"DORVANE.EXE", {words.begin(), words.end()}};
}

std::string ExecHandOver(const HandOver& hand_over, const std::string& self_path) {
  const std::string& word = hand_over.program;
  if (word.empty()) return "dorvane: nothing to start (the command is empty)";
  std::string program = ResolveProgram(word, self_path);
  if (program.empty())
    return "dorvane: cannot start " + word + ": no program \"" + ProgramName(word) + "\" beside dorvane (" +
           SelfDirectory(self_path) + ") or on PATH";
  // A copy, because execv takes pointers to writable characters and hand_over is const.
  std::vector<std::string> arguments = hand_over.arguments;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  ResetSignalsForExec();
  execv(program.c_str(), argv.data());
  // Reached only when execv fails, as on success it does not return. So the result of this
  // function is always the message of a failure.
  return "dorvane: cannot start " + word + " (" + program + "): " + std::strerror(errno);
}

std::string DorvaneArgumentsForChild(int argc, char** argv) {
  return std::string(kDorvaneArguments) + "=" +
         HandOverRecord(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::optional<std::vector<std::string>> RecordedDorvaneArguments() {
  // Read at once and taken out, so nothing this tool starts inherits it.
  static const std::optional<std::vector<std::string>> recorded = [] {
    std::optional<std::vector<std::string>> words = ReadHandOverRecord(kDorvaneArguments);
    unsetenv(kDorvaneArguments);
    return words;
  }();
  return recorded;
}

}  // namespace dorvane
