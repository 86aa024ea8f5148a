#pragma once
// A program of our own on a pseudo-terminal of our own: its terminal is the
// pty's slave (stdin, stdout and controlling terminal, so that what it asks
// the user appears there), its stderr a separate pipe.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/base/screen_size.h"

namespace dorvane {

struct PtyChild {
  pid_t pid = -1;
  int terminal = -1;     // the pty's master, non-blocking, closed on exec
  int diagnostics = -1;  // the read end of its stderr, non-blocking, closed on exec
};

struct PtyProgram {
  std::vector<std::string> argv;         // argv[0] found on PATH unless it holds a "/"
  std::vector<std::string> environment;  // "NAME=value" replacing or adding to ours
  unsigned short rows = kRows, columns = kColumns;
};

// Starts the program. Raises 157 with a plain line when it cannot be found,
// or an errno's number when no pty, pipe or process can be had. A program
// that cannot be executed ends at once with status 255, as an SSH client
// ends on its own failures, and says why on its stderr.
PtyChild StartOnPty(const PtyProgram& program);

}  // namespace dorvane
