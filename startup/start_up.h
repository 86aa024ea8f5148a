#pragma once
#include "startup/session.h"

namespace dorvane {

// The program's entry: StartUp, then the main loop, until the program ends.
[[noreturn]] void StartUp(Session& s);
// The 80-column title line, built once; E is EscPrefix.
Text BuildTitleBar(const Text& E);
// Split the command line into ComPortText, BaudRateText and ConfigFileName.
void SplitCommandLine(Session& s);
// The real program: platform on this machine, StartUp, and every way out.
int DorvaneMain(int argc, char** argv);

}  // namespace dorvane
