#pragma once
// Trading at one port: the F2 entry and the negotiation its callers share.
#include "startup/shared/session.h"

namespace dorvane {

// What the negotiation keeps between its routines.
struct PortTradeState {
  Single Commodity = 0, Selling = 0, PriceFactor = 0;
  Text HoldsText, OfferText;
};
inline PortTradeState& PortTradeOf(Session& s) { return SubsystemState(s.port_trade); }

[[noreturn]] void TradeAtCurrentPort(Session& s);
// Returns only when the game's command prompt ends the haggling.
void NegotiatePortTrade(Session& s);

}  // namespace dorvane
