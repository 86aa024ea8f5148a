#pragma once
#include "startup/shared/session.h"

namespace dorvane {

// The program's entry: the start-up steps, then the main loop, until the
// program ends.
[[noreturn]] void StartUp(Session& s);
// The real program: platform on this machine, StartUp, and every way out.
int DorvaneMain(int argc, char** argv);

}  // namespace dorvane
