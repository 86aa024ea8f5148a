/*
 * Builds the sector map from a seed and answers questions about it: adjacency, shortest paths,
 * port patterns and region names. MakeUniverse lays the warps first, then scatters ports, planets
 * and fighters, and last overwrites the start and its surroundings. These steps share one Rng, so
 * adding, removing or reordering a draw changes what the same seed gives from there on.
 */
#include "sim/universe.h"

#include <algorithm>
#include <deque>

namespace gamesim {
namespace {

const char* const kSyllables[] = {"ve",  "ga", "ro", "an",  "tal", "mir", "zen", "ka", "lo",  "dra",
                                  "sol", "ix", "or", "bel", "qua", "nar", "thi", "su", "per", "dax"};
const char* const kPortKinds[] = {"Outpost", "Station", "Depot", "Exchange", "Hub", "Market", "Yards", "Bazaar"};

std::string Word(Rng& rng) {
  std::string w;
  int n = static_cast<int>(rng.range(2, 3));
  for (int i = 0; i < n; ++i) w += kSyllables[rng.range(0, 19)];
  w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

// Adds the warp one way only; a two-way warp takes two calls. A self-link or duplicate is ignored,
// and the warp limit is left to the caller.
void Link(Universe& u, int a, int b) {
  auto& wa = u[a].warps;
  if (a != b && std::find(wa.begin(), wa.end(), b) == wa.end()) wa.push_back(b);
}

int ClassFor(Rng& rng) {
  static const int weights[9] = {0, 20, 20, 20, 12, 12, 12, 2, 2};
  // The weights add up to 100, and the draw falls through them: 65 leaves 45, 25, 5, then -7, so
  // class 4.
  long r = rng.range(1, 100);
  for (int c = 1; c <= 8; ++c) {
    r -= weights[c];
    if (r <= 0) return c;
  }
  return 1;
}

void MakePort(Sector& s, Rng& rng, int port_class) {
  s.has_port = true;
  s.port.port_class = port_class;
  s.port.name = Word(rng) + " " + kPortKinds[rng.range(0, 7)];
  for (int c = 0; c < kCommodities; ++c) {
    s.port.buys[c] = kClassPattern[port_class][c] == 'B';
    s.port.capacity[c] = static_cast<int>(rng.range(30, 300)) * 10;
    s.port.amount[c] = s.port.capacity[c] * static_cast<int>(rng.range(40, 100)) / 100;
  }
}

}  // namespace

std::string Port::pattern() const {
  std::string p;
  for (bool b : buys) p += b ? 'B' : 'S';
  return p;
}

bool Universe::adjacent(int from, int to) const {
  const auto& w = (*this)[from].warps;
  return std::find(w.begin(), w.end(), to) != w.end();
}

std::vector<int> Universe::path(int from, int to) const {
  if (!valid(from) || !valid(to) || (*this)[to].fighters > 0) return {};
  std::array<int, kSectors + 1> came{};
  // Doubles as the visited mark: 0 means not reached, which works because sectors count from 1.
  // The start points to itself, which ends the walk back.
  came[from] = from;
  std::deque<int> queue{from};
  while (!queue.empty()) {
    int s = queue.front();
    queue.pop_front();
    if (s == to) break;
    for (int w : (*this)[s].warps) {
      if (came[w] != 0 || (*this)[w].fighters > 0) continue;
      came[w] = s;
      queue.push_back(w);
    }
  }
  if (came[to] == 0) return {};
  std::vector<int> p{to};
  while (p.back() != from) p.push_back(came[p.back()]);
  std::reverse(p.begin(), p.end());
  return p;
}

std::string Universe::region(int n) {
  static const char* const names[] = {"the Core Worlds",   "the Kessel Drift", "the Amber Reach", "the Silent Deep",
                                      "the Corsair Belt",  "the Veil Nebula",  "the Outer Rim",   "the Iron Wastes",
                                      "the Glass Expanse", "the Far Frontier"};
  // Sectors 1 to 100 give index 0 and 901 to 1000 give index 9; n must be a valid sector.
  return names[(n - 1) / 100];
}

Universe MakeUniverse(uint64_t seed, int start_sector) {
  Universe u;
  Rng rng(seed);
  // A tree first, so that every sector can be reached; then the extra warps.
  for (int s = 2; s <= kSectors; ++s) {
    int parent = s - 1;
    for (int tries = 0; tries < 10; ++tries) {
      int p = static_cast<int>(rng.range(std::max(1, s - 40), s - 1));
      // Stopping at five warps leaves room for an extra one under kMaxWarps. The fallback s - 1
      // has no child yet, so it has room too.
      if (u[p].warps.size() < 5) {
        parent = p;
        break;
      }
    }
    Link(u, s, parent);
    Link(u, parent, s);
  }
  for (int s = 1; s <= kSectors; ++s) {
    size_t want = static_cast<size_t>(rng.range(2, 5));
    for (int tries = 0; tries < 20 && u[s].warps.size() < want; ++tries) {
      // Wraps round the ends; adding kSectors keeps the remainder from going negative. Sector 5
      // with -60 gives 944 + 1 = 945.
      int t = static_cast<int>((s - 1 + rng.range(-60, 60) + kSectors) % kSectors) + 1;
      if (t == s || u[t].warps.size() >= static_cast<size_t>(kMaxWarps)) continue;
      Link(u, s, t);
      if (!rng.chance(0.05)) Link(u, t, s);  // a few warps lead one way only
    }
  }
  for (int s = 1; s <= kSectors; ++s) {
    auto& w = u[s].warps;
    if (w.size() > static_cast<size_t>(kMaxWarps)) w.resize(kMaxWarps);
    std::sort(w.begin(), w.end());
  }
  for (int s = 1; s <= kSectors; ++s) {
    Sector& sec = u[s];
    if (rng.chance(0.55)) MakePort(sec, rng, ClassFor(rng));
    if (rng.chance(0.08)) sec.planet = Word(rng) + (rng.chance(0.5) ? " Prime" : "");
    if (rng.chance(0.02)) sec.fighters = static_cast<int>(rng.range(5, 50)) * 10;
  }
  // The start: a port that buys what its first neighbour sells and the other
  // way round, so a trade run pays from the first turn; no fighters close by.
  Sector& home = u[start_sector];
  MakePort(home, rng, 2);
  // The tree gave each sector a warp, so front() exists; after the sort it is the lowest-numbered
  // neighbour.
  int partner = home.warps.front();
  MakePort(u[partner], rng, 3);
  home.fighters = 0;
  // Clears sectors up to two warps out, after the random fill that may have put fighters there.
  for (int w : home.warps) {
    u[w].fighters = 0;
    for (int w2 : u[w].warps) u[w2].fighters = 0;
  }
  return u;
}

}  // namespace gamesim
