#pragma once
// The modem dial on the open serial line, shown on the console below the
// title; Esc abandons it, and the terminal goes on either way.
#include "startup/shared/session.h"

namespace dorvane {

// Dials s.Dial; the board's first bytes stay on the line for the main loop,
// and how it ended is the line under the main screen.
void DialBoard(Session& s);

}  // namespace dorvane
