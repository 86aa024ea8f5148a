#pragma once
#include "startup/shared/session.h"

namespace dorvane {

// Everything before the main loop, errors through the ErrorHandler: the
// console, the command line, the configuration and the serial link.
void StartUpSteps(Session& s);
// The 80-column title line, built once; E is EscPrefix.
Text BuildTitleBar(const Text& E);
// Split the command line into ComPortText, BaudRateText and ConfigFileName.
void SplitCommandLine(Session& s);

}  // namespace dorvane
