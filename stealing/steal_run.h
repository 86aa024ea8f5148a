#pragma once
// F3: stealing goods at the current port, once or between negotiations.
#include "startup/shared/session.h"

namespace dorvane {

// What the steal run keeps between its routines.
struct StealRunState {
  Single StealType = 0, StealTimes = 0, Experience = 0, StealCap = 0;
};
inline StealRunState& StealRunOf(Session& s) { return SubsystemState(s.steal_run); }

// The F3 entry: the stealing menu, the two fields, the experience, then the
// visits. Ends by the main screen, the main loop or ReportAbort.
[[noreturn]] void RunStealLoop(Session& s);

// One steal at the current port. Returns at the game's command prompt;
// a refusal or a bust ends the run through ReportAbort.
void StealOnce(Session& s);

// The holds the steal question offers: the text between its first "[" (the
// line's start when it has none) and its first "]", commas kept.
Single OfferedHolds(const Text& line);

// Experience points out of the line that holds " points,", commas removed.
Single ExperienceFrom(const Text& line);

}  // namespace dorvane
