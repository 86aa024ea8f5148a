#pragma once
// Program and system services: command tail, date, shell, ending the
// program and handing over to another program.
#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {

// Thrown by end(): unwinds to the program's entry, which restores the user's
// terminal (leaving the last screen readable) and exits.
struct ProgramEnd {
  int exit_code = 0;
  std::string message;  // one line for standard error once the terminal is given back
};

// Thrown by run(command): unwinds to the program's entry. dorvane runs the
// program as its child and starts over when it ends; a tool started by hand
// closes every channel, restores the terminal and starts the program in its
// place.
struct HandOver {
  std::string program;                 // "ZAXCON.EXE", "DORVANE.EXE" or a path
  std::vector<std::string> arguments;  // each reaches the program as it is
  // The command as one text: the program, then each argument after a blank.
  std::string command() const;
};

class Process {
 public:
  virtual ~Process() = default;
  // The text typed after the program's name, leading blanks removed.
  virtual std::string command_tail() const = 0;
  // The date as MM-DD-YYYY.
  virtual std::string today() const = 0;
  // Starts the user's shell with the terminal given back; returns when it
  // exits. $SHELL, or /bin/sh (saying so on standard error) when that cannot
  // be started.
  virtual void shell() = 0;
  // Runs run with the terminal given back, as the shell gets it, and takes
  // the terminal again after.
  virtual void with_terminal_given_back(const std::function<void()>& run) { run(); }
  // The command's first word names the program; everything after the first
  // blank, blanks included, is its one argument.
  [[noreturn]] void run(const std::string& command);
  // Back to dorvane from a tool: a tool dorvane started just ends (dorvane
  // goes on); one started by hand starts dorvane with the command line's words.
  [[noreturn]] void return_to_dorvane(const std::string& command_line);
  [[noreturn]] void end(int exit_code = 0, std::string message = "") {
    throw ProgramEnd{exit_code, std::move(message)};
  }
};

// The real services of this machine.
class SystemProcess : public Process {
 public:
  // The command tail is argv[first_operand] on, joined with one blank.
  SystemProcess(int argc, char** argv, int first_operand = 1);
  std::string command_tail() const override { return tail_; }
  std::string today() const override;
  void shell() override;
  void with_terminal_given_back(const std::function<void()>& run) override;
  // Called around the shell: give the terminal back, take it again.
  void set_terminal_hooks(std::function<void()> suspend, std::function<void()> resume);

 private:
  std::string tail_;
  std::function<void()> suspend_, resume_;
};

// The program a command's first word names: a path as it is; a DOS name
// such as "ZAXCON.EXE" the sibling program beside this one (self_path), then
// the first on PATH. "" when there is none.
std::string ResolveProgram(const std::string& word, const std::string& self_path);
// A DOS program name ("ZAXCON.EXE") as the sibling's name ("zaxcon"); any
// other word as it is.
std::string ProgramName(const std::string& word);
// The directory the running program is in.
std::string SelfDirectory(const std::string& self_path);

// Starts the program in this process's place, with no shell (ResolveProgram).
// Returns only when it could not be started, with a message.
std::string ExecHandOver(const HandOver& hand_over, const std::string& self_path);

// A program running as this process's child.
struct Child {
  pid_t pid = -1;
  int end_fd = -1;  // readable once the child has ended; -1 where the kernel has none
};
// Starts program (a path) with the arguments, no shell, and the environment
// with the extra "NAME=value" entries. The child has this process's
// standard input, output and error or, with output_fd >= 0, nothing to read
// and output_fd for both outputs; no other descriptor. Returns 0 or the
// errno that kept it from starting.
int StartChild(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, int output_fd, Child& child);
// StartChild in the directory folder, with this process's standard input,
// output and error, and extra_fd (when >= 0) as the child's descriptor 3.
int StartChildIn(const std::string& folder, const std::string& program, const std::vector<std::string>& arguments,
                 int extra_fd, Child& child);
// Waits for the child to end (at once, once end_fd is readable) and returns
// its wait status; the terminal's foreground comes back to this process.
int ReapChild(Child& child);
// One line on how a child ended: "zaxset ended on signal 9."; "" for status 0.
std::string ChildEndText(const std::string& name, int status);
// While it lives, Ctrl-C and Ctrl-\ on a terminal given to a child are the
// child's: this process ignores them.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored();
  ~KeyboardSignalsIgnored();
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction old_int_ {
  }, old_quit_{};
};

// "NAME=value" for the environment of a tool dorvane starts: dorvane's own
// arguments (argv[1] on), which tell the tool who started it.
std::string DorvaneArgumentsForChild(int argc, char** argv);
// What dorvane left for this process, when dorvane started it as its child;
// nullopt for a tool started by hand. Read once, at the first call.
std::optional<std::vector<std::string>> RecordedDorvaneArguments();

}  // namespace dorvane
