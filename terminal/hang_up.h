#pragma once
// A board that hangs up. Wherever it is noticed, in the main loop or in a
// wait of an automatic function, the user is told once.
#include "startup/shared/session.h"

namespace dorvane {

// Writes "Connection closed by the remote system." the first time the line
// is seen hung up. True when it did.
bool TellOfHangUp(Session& s);

// The line has hung up and nothing it brought is left to read: no wait on
// it can end any more.
bool LineGone(Session& s);

// Ends the automatic function as Esc would (error 150: back to the main loop,
// nothing restored), telling of the hang-up at once. No key is left pending:
// the user typed none, and the game is not there to get it.
[[noreturn]] void AbandonOnHangUp(Session& s);

}  // namespace dorvane
