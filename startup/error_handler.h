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

}  // namespace dorvane
