#pragma once
// Trading at one port: the F2 entry and the negotiation its callers share.
#include "startup/session.h"

namespace dorvane {

[[noreturn]] void TradeAtCurrentPort(Session& s);
// Returns only when the game's command prompt ends the haggling.
void NegotiatePortTrade(Session& s);

}  // namespace dorvane
