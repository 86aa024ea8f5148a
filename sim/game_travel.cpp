// Moving: a warp to a neighbour, the autopilot over longer trips, Ferrengi raiders.
#include "sim/format.h"
#include "sim/game.h"
#include "sim/palette.h"

namespace gamesim {

using namespace colour;

namespace {
// Takes the ship from sector to sector and lets raiders break in on the way. Move checks the
// target, then makes one Hop to a neighbour or plots a path and hops along it under the autopilot.
// Hop charges the turns and updates sector_, and its false result ends the trip. An Encounter,
// before departure or on arrival, also ends the move, and it may put the ship back where it came
// from.
constexpr int kTurnsPerWarp = 2;
}

bool Game::FerrengiNow(bool in_hop) {
  // The scripted raider appears once, before the warp or after it as ferrengi_after says. Clearing
  // the flag keeps later hops of the same trip from meeting it again.
  if (ferrengi_pending_ && opt_.ferrengi_after == in_hop) {
    ferrengi_pending_ = false;
    return true;
  }
  return in_hop && !opt_.tame && rng_.chance(0.03);
}

Task<> Game::Move(int target) {
  if (!Universe::valid(target)) {
    Say(C(kAlarm) + "That sector doesn't exist." + kCrLf);
    co_return;
  }
  if (target == sector_) {
    Say(C(kText) + "You are already in that sector!" + kCrLf);
    co_return;
  }
  // Only moves to a valid, different sector are counted. The pending flag is set anew each time,
  // so a raider that found no chance to appear does not carry over.
  ++moves_;
  ferrengi_pending_ = opt_.ferrengi_move == moves_;
  if (FerrengiNow(false)) {
    co_await Encounter(sector_);
    co_return;
  }
  if (u_.adjacent(sector_, target)) {
    if (u_[target].fighters > 0) {
      Say(C(kAlarm) + std::to_string(u_[target].fighters) + " hostile fighters block the warp into sector " +
          std::to_string(target) + "!" + kCrLf);
      co_return;
    }
    co_await Hop(target);
    co_return;
  }
  std::vector<int> path = u_.path(sector_, target);
  if (path.empty()) {
    Say(C(kAlarm) + "No route to sector " + std::to_string(target) + " gets past the hostile fighters." + kCrLf);
    co_return;
  }
  int hops = static_cast<int>(path.size()) - 1;
  std::string line;
  for (size_t i = 0; i < path.size(); ++i) line += (i ? C(kWhite) + " > " : "") + C(kValue) + std::to_string(path[i]);
  Say(C(kText) + "The shortest path (" + std::to_string(hops) + " hops, " + std::to_string(hops * kTurnsPerWarp) +
      " turns) from sector " + std::to_string(sector_) + " to sector " + std::to_string(target) + " is:" + kCrLf +
      line + kCrLf + kCrLf + C(kLabel) + "Engage the Autopilot? " + C(kText) + "(Y/N/E=Express) " + C(kBracket) +
      "[Y]" + C(kLabel) + " ? ");
  char how = co_await Choice("YNE", 'Y');
  if (how == 'N') {
    Say(C(kText) + "Autopilot disengaged." + kCrLf);
    co_return;
  }
  Say(std::string(kCrLf) + C(kNote) + "<Auto Pilot Engaged>" + kCrLf);
  // Counts the questions put so far. Plain autopilot asks in every sector short of the target;
  // Express asks in the first opt_.stops of them, or, if that is negative, only where there is a
  // planet.
  int asked = 0;
  for (int i = 1; i <= hops; ++i) {
    // path[0] is the starting sector, so hops begin at index 1. On failure the ship stays where
    // Hop or the encounter left it.
    if (!co_await Hop(path[i])) co_return;
    if (i == hops) break;
    // Express travel stops to ask only where something is worth a look.
    bool ask = how == 'Y' || (opt_.stops >= 0 ? asked < opt_.stops : !u_[path[i]].planet.empty());
    if (!ask) continue;
    ++asked;
    Say(C(kLabel) + "Stop in this sector " + C(kText) + "(Y/N) " + C(kBracket) + "[N]" + C(kLabel) + " ? ");
    if (co_await Choice("YN", 'N') == 'Y') {
      Say(C(kNote) + "<Auto Pilot Disengaged>" + kCrLf);
      co_return;
    }
  }
  Say(std::string(kCrLf) + C(kNote) + "<Auto Pilot Disengaged>" + kCrLf);
}

// One warp; shows the sector arrived in. False when the trip cannot go on.
Task<bool> Game::Hop(int to) {
  if (turns_ < kTurnsPerWarp) {
    Say(C(kAlarm) + "You don't have enough turns to warp." + kCrLf);
    co_return false;
  }
  // Kept before sector_ is overwritten, as it is where a retreat leads.
  int from = sector_;
  turns_ -= kTurnsPerWarp;
  turns_used_ += kTurnsPerWarp;
  sector_ = to;
  Say(std::string(kCrLf) + C(kText) + "Warping to Sector " + C(kValue) + std::to_string(to) + kCrLf);
  // The sector is not shown first here, because Encounter shows it at its end.
  if (FerrengiNow(true)) {
    co_await Encounter(from);
    co_return false;
  }
  ShowSector(false);
  co_return true;
}

Task<> Game::Encounter(int retreat_to) {
  // The count is only told to the player; it does not enter the odds.
  int fighters = static_cast<int>(rng_.range(2, 12)) * 10;
  Say(std::string(kCrLf) + C(kAlarm) + "Ferrengi Ship Encountered!" + kCrLf + C(kText) + "A Ferrengi raider with " +
      std::to_string(fighters) + " fighters drops out of warp beside you." + kCrLf + kCrLf + C(kLabel) +
      "Your choice: " + C(kText) + "(A)ttack or (R)etreat " + C(kBracket) + "[R]" + C(kLabel) + " ? ");
  char k = co_await Choice("AR", 'R');
  if (k == 'A') {
    // Experience of 1000 gives 0.60, and from 2000 on the odds stay at 0.85.
    double odds = 0.35 + std::min(0.5, static_cast<double>(experience_) / 4000.0);
    if (rng_.chance(odds)) {
      long loot = rng_.range(5, 25) * 100;
      credits_ += loot;
      experience_ += 10;
      Say(C(kText) + "The Ferrengi ship breaks apart! You salvage " + Commas(loot) +
          " credits and gain 10 experience points." + kCrLf);
    } else {
      cargo_ = {0, 0, 0};
      Say(C(kAlarm) + "Your shields buckle. The Ferrengi strip your cargo holds and vanish." + kCrLf);
    }
  } else if (retreat_to != sector_) {
    // Only the position is undone; the turns spent on the warp are not returned.
    sector_ = retreat_to;
    Say(C(kText) + "You flee back to sector " + std::to_string(retreat_to) + "." + kCrLf);
  } else {
    Say(C(kText) + "You veer away; the raider loses interest." + kCrLf);
  }
  ShowSector(false);
}

}  // namespace gamesim
