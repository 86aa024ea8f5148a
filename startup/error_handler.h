#pragma once
// The one handler of run-time errors and the orderly end of the program.
#include "platform/run_time_error.h"
#include "startup/session.h"

namespace dorvane {

// Handles run-time error `number`. Returns only for 150 (the caller resumes
// the main loop) and 57 (ignored); every other number ends the program.
void ErrorHandler(Session& s, int number);
// The same for a raised error; the cause it names is left for the user to
// read after the program has ended.
void ErrorHandler(Session& s, const RunTimeError& e);
// exit_code is what the process returns to the shell once the screen is done.
[[noreturn]] void ExitSequence(Session& s, int exit_code = 0);

}  // namespace dorvane
