#pragma once
// Program and system services: command tail, date, shell, ending the
// program and handing over to another program.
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

// Thrown by run(command): unwinds to the program's entry, which closes every
// channel, restores the terminal and starts the program in this one's place.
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
  // The command's first word names the program; everything after the first
  // blank, blanks included, is its one argument.
  [[noreturn]] void run(const std::string& command);
  // Back to dorvane from a tool: when a hand-over started this tool, dorvane
  // gets exactly the arguments it had; otherwise the command line's words.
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
  // Called around the shell: give the terminal back, take it again.
  void set_terminal_hooks(std::function<void()> suspend, std::function<void()> resume);

 private:
  std::string tail_;
  std::function<void()> suspend_, resume_;
};

// Starts the program in this process's place, with no shell: DOS names such
// as "ZAXCON.EXE" resolve to the sibling program beside this one (self_path),
// then to PATH. Returns only when it could not be started, with a message.
std::string ExecHandOver(const HandOver& hand_over, const std::string& self_path);

// dorvane's own arguments (argv[1] on), written into the environment at a
// hand-over so that the tool can start dorvane again with exactly them.
void RecordDorvaneArguments(int argc, char** argv);
// What RecordDorvaneArguments wrote, when this very process wrote it before
// an exec (the tool dorvane handed over to); nullopt for a tool started by hand.
std::optional<std::vector<std::string>> RecordedDorvaneArguments();
// Removes the record, so that nothing dorvane starts takes it for its own.
void ForgetDorvaneArguments();

}  // namespace dorvane
