#pragma once
// The sectors 1 to 1000, their warps, ports, planets and hostile fighters,
// all drawn from the seed.
#include <array>
#include <string>
#include <vector>

#include "sim/rng.h"

namespace gamesim {

inline constexpr int kSectors = 1000;
inline constexpr int kMaxWarps = 6;
inline constexpr int kCommodities = 3;
inline const std::array<std::string, kCommodities> kCommodityNames = {"Fuel Ore", "Organics", "Equipment"};

struct Port {
  std::string name;
  int port_class = 0;             // 1 to 8, the classes of the port help screen
  std::array<bool, 3> buys{};     // true: the port buys it (B), false: sells it (S)
  std::array<int, 3> capacity{};  // the most it trades of each
  std::array<int, 3> amount{};    // how much it still buys, or has to sell
  int last_turn = 0;              // game turn of the last restock

  int percent(int c) const { return capacity[c] == 0 ? 0 : amount[c] * 100 / capacity[c]; }
  std::string pattern() const;  // "BSB"
};

struct Sector {
  std::vector<int> warps;
  bool has_port = false;
  Port port;
  std::string planet;        // empty: none
  int fighters = 0;          // hostile fighters; they block the sector
  bool robbed_bust = false;  // busted here: the port offers no "<R>" any more
};

struct Universe {
  std::array<Sector, kSectors + 1> sectors;  // 1 to 1000; 0 unused
  Sector& operator[](int n) { return sectors.at(n); }
  const Sector& operator[](int n) const { return sectors.at(n); }
  static bool valid(int n) { return n >= 1 && n <= kSectors; }
  bool adjacent(int from, int to) const;
  // The shortest warp path from..to (both included), avoiding fighters; empty if none.
  std::vector<int> path(int from, int to) const;
  // The region a sector lies in, as the sector display names it.
  static std::string region(int n);
};

// The B/S pattern of each of the eight classes (Fuel Ore, Organics, Equipment).
inline constexpr std::array<const char*, 9> kClassPattern = {"",    "BBS", "BSB", "SBB", "SSB",
                                                             "SBS", "BSS", "SSS", "BBB"};

Universe MakeUniverse(uint64_t seed, int start_sector);

}  // namespace gamesim
