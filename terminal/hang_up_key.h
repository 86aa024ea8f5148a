#pragma once
// Alt-G: the user hangs up. The terminal stays up on the line, usable, until
// Alt-X; on a modem line the next call can be dialed by hand.
#include <chrono>

#include "startup/shared/session.h"

namespace dorvane {

// How long DTR stays dropped, and the modem's guard time around "+++"
// (S12 = 50, a second, with a little to spare).
inline constexpr std::chrono::milliseconds kDtrDropTime{1000}, kEscapeGuardTime{1100};

// On telnet and SSH the connection is closed; on a serial line DTR is
// dropped for kDtrDropTime and raised again, or, where it cannot be dropped
// (a pseudo-terminal), the modem is told "+++" and "ATH0". Then one line
// says so. PendingKey ends empty: nothing goes to the game.
void HangUpLine(Session& s);

}  // namespace dorvane
