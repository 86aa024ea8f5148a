#pragma once
// The one handler of run-time errors and the orderly end of the program.
#include "startup/session.h"

namespace dorvane {

// Handles run-time error `number`. Returns only for 150 (the caller resumes
// the main loop) and 57 (ignored); every other number ends the program.
void ErrorHandler(Session& s, int number);
[[noreturn]] void ExitSequence(Session& s);

}  // namespace dorvane
