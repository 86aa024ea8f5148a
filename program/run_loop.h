#pragma once
// The main loop: it dispatches through the key table, so it sits above every
// feature the table reaches.
#include "startup/shared/session.h"

namespace dorvane {

// One pass of the main loop.
void MainLoopPass(Session& s);
// Runs the loop from the given entry until the program ends.
[[noreturn]] void RunMainLoop(Session& s, bool show_main_screen);

}  // namespace dorvane
