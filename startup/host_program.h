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
  // dorvane itself: a hand-over runs the tool as its child, keeping the
  // line, and body starts over when the tool ends.
  bool is_dorvane = false;
  // argv index where the command tail starts (after the program's own options).
  int first_operand = 1;
};

// This program's own file, to start again; argv0 where /proc cannot tell.
std::string SelfPath(const char* argv0);

// Runs body until it returns (status 0) or ends the program (its status).
// A hand-over in dorvane runs the tool and then body again, in a new
// Session; in a tool it starts the program in this process's place.
// Fatal signals restore the terminal before the program dies.
int RunOnHostTerminal(int argc, char** argv, const HostProgram& program, const std::function<void(Session&)>& body);

}  // namespace dorvane
