#pragma once
// Trade runs: one negotiation per visit, between the sector the ship stands
// in and an alternate sector.
#include "startup/shared/session.h"

namespace dorvane {

// What a run keeps from one visit to the next.
struct TradeRunState {
  Text AlternateSector;
  Single TimesToPort = 0;
  Text StartSector, NextSector;
};
inline TradeRunState& TradeRunOf(Session& s) { return SubsystemState(s.trade_run); }

// F1. Ends by resuming the main loop, by the main screen when an input is
// refused, or through the endings of the negotiation and the abort report.
[[noreturn]] void RunTradeLoop(Session& s);
// Flips NextSector and flies there; returns once the command prompt is back.
// Meeting a Ferrengi ship ends the run (the main loop resumes).
void MoveToNextSector(Session& s);

}  // namespace dorvane
