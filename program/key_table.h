#pragma once
#include "startup/shared/session.h"

namespace dorvane {

// Carries out the first key-table entry whose key equals PendingKey. Returns
// when no entry matched or the entry ended with PendingKey empty; every other
// entry leaves through a main-loop entry or ends the program.
void DispatchKey(Session& s);

// Alt-H, Alt-S, Alt-C: the terminal's own small functions.
void DisabledFunction(Session& s);
[[noreturn]] void Shell(Session& s);
[[noreturn]] void Clear(Session& s);

}  // namespace dorvane
