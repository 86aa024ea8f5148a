#pragma once
// A program of this system on the user's terminal: the platform built on
// this machine, and the terminal given back on every way out.
#include <functional>

#include "startup/shared/session.h"

namespace dorvane {

struct HostProgram {
  const char* name;  // for messages: "dorvane", "zaxset", ...
  // Without a terminal that can show the display: run as a teletype on
  // standard output (dorvane's ANSI check then fails), or refuse with a message.
  bool teletype_without_display;
  // dorvane itself: at a hand-over it records its arguments (and leaves its
  // line open) for the tool, which starts it again with them.
  bool is_dorvane = false;
  // argv index where the command tail starts (after the program's own options).
  int first_operand = 1;
};

// Runs body until it returns (status 0), ends the program (its status), or
// hands over to another program, which then starts in this process's place.
// Fatal signals restore the terminal before the program dies.
int RunOnHostTerminal(int argc, char** argv, const HostProgram& program, const std::function<void(Session&)>& body);

}  // namespace dorvane
