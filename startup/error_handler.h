#pragma once
// The one handler of run-time errors and the orderly end of the program.
#include <string>

#include "startup/shared/session.h"

namespace dorvane {

// Handles run-time error `number`. Returns only for 150 (the caller resumes
// the main loop) and 57 (ignored); every other number ends the program,
// and once its screen is done one line on standard error tells the cause
// (the error's own, in the system's terms, when it has one).
void ErrorHandler(Session& s, int number, const std::string& cause = "");
// exit_code is what the process returns to the shell once the screen is
// done; message, when given, the line for standard error below it.
[[noreturn]] void ExitSequence(Session& s, int exit_code = 0, std::string message = "");
// The line for standard error after error `number` with that cause.
std::string CauseLine(const Session& s, int number, const std::string& cause);

// line as it goes below the last screen in the user's terminal: folded at
// blanks into rows of width columns, at most rows of them; when that is not
// enough the longest words lose their middle to "...", so that the screen
// above never scrolls away.
std::string FitCauseLine(const std::string& line, int width, int rows);
// How many rows a cause line has below display's last screen on a terminal
// of the display's size before a row that is not blank scrolls off the top,
// one row left for the shell's prompt; at least 1.
int RowsForCauseLine(const VirtualDisplay& display);

}  // namespace dorvane
