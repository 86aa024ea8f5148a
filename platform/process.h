#pragma once
// Program and system services: command tail, date, shell, ending the
// program and handing over to another program.
#include <functional>
#include <string>
#include <utility>

namespace dorvane {

// Thrown by end(): unwinds to the program's entry, which restores the user's
// terminal (leaving the last screen readable) and exits.
struct ProgramEnd {
  int exit_code = 0;
};

// Thrown by run(command): unwinds to the program's entry, which closes every
// channel, restores the terminal and starts the command in this program's place.
struct HandOver {
  std::string command;
};

class Process {
 public:
  virtual ~Process() = default;
  // The text typed after the program's name, leading blanks removed.
  virtual std::string command_tail() const = 0;
  // The date as MM-DD-YYYY.
  virtual std::string today() const = 0;
  // Starts the user's shell with the terminal given back; returns when it exits.
  virtual void shell() = 0;
  [[noreturn]] void run(const std::string& command) { throw HandOver{command}; }
  [[noreturn]] void end(int exit_code = 0) { throw ProgramEnd{exit_code}; }
  // A plain line for the user once the program has ended and the terminal
  // is theirs again: the cause of the error that ended it.
  void leave_note(std::string line) { note_ = std::move(line); }
  const std::string& note() const { return note_; }

 private:
  std::string note_;
};

// The real services of this machine.
class SystemProcess : public Process {
 public:
  SystemProcess(int argc, char** argv);
  std::string command_tail() const override { return tail_; }
  std::string today() const override;
  void shell() override;
  // Called around the shell: give the terminal back, take it again.
  void set_terminal_hooks(std::function<void()> suspend, std::function<void()> resume);

 private:
  std::string tail_;
  std::function<void()> suspend_, resume_;
};

// Starts a hand-over command in this process's place: the first word names
// the program (DOS names such as "ZAXCON.EXE" resolve to the sibling program
// beside this one), the rest split at blanks are its arguments. No shell.
// Returns only when the program could not be started, with a message.
std::string ExecHandOver(const std::string& command, const std::string& self_path);

}  // namespace dorvane
