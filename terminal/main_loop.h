#pragma once
// The main loop's two entries and the main screen. A local function leaves by
// one of the entries, never by returning to the dispatch: the entries throw,
// and RunMainLoop (program/run_loop.h, above every feature) catches them in
// one place.
#include "startup/shared/session.h"

namespace dorvane {

struct ShowMainScreenJump {};
struct ResumeMainLoopJump {};

// Show the main screen: redraw, then run the main loop.
[[noreturn]] void ShowMainScreen(Session& s);
// Resume the main loop without drawing anything.
[[noreturn]] void ResumeMainLoop(Session& s);

// The main screen's writes.
void DrawMainScreen(Session& s);
// Shows a chunk of received text when one is waiting, and tells once of a
// hang-up, a log that cannot be written or typed keys refused. True when
// text came. A watch sees the bytes first and says what of them is text.
using ReceivedWatch = Text (*)(Session&, Text);
bool ShowReceivedText(Session& s, ReceivedWatch watch = nullptr);

}  // namespace dorvane
