#pragma once
// The main loop: it dispatches through the key table, so it sits above every
// feature the table reaches.
#include "startup/shared/session.h"

namespace dorvane {

// One pass of the main loop.
void MainLoopPass(Session& s);
// The main screen with what is to be told under it: a hand-over's notice,
// the macro file's bad lines.
void ShowStartScreen(Session& s);
// Runs the loop from the given entry until the program ends.
[[noreturn]] void RunMainLoop(Session& s, bool show_main_screen);

}  // namespace dorvane
