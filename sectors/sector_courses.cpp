// Breadth-first searches over the known warps. Warps are kept ascending, so
// the first course a search finds to a sector is also the one with the
// lowest sector numbers among the shortest.
#include "sectors/sector_courses.h"

#include <algorithm>
#include <array>
#include <functional>

namespace dorvane {
namespace {

// The index is the class number; entry 0 is a filler for no port, so PortClass starts at 1.
constexpr std::array<const char*, 9> kClassPatterns = {"", "BBS", "BSB", "SBB", "SSB", "SBS", "BSS", "SSS", "BBB"};

bool HasTradingData(const SectorRecord& r) {
  return !HasNoPortInformation(r.PortField) && r.PortField.find_first_not_of(' ') != Text::npos;
}

// Which sectors a search may step into.
enum class Passage { AroundFighters, ThroughFighters };

// Asked only about sectors stepped into, never about the start, so a course may begin among
// fighters even when going round them.
bool MayEnter(const ChartSector& s, Passage passage) {
  return s.known && (passage == Passage::ThroughFighters || !s.fighters);
}

// From `from` until `wanted` holds for a sector; the course to it, or none.
std::vector<int> Search(const SectorChart& chart, int from, Passage passage, const std::function<bool(int)>& wanted) {
  // came[w] is the sector from which w was first reached, 0 while unreached, which works because
  // sector numbers begin at 1. The start is its own predecessor, which marks it as reached and
  // lets the walk back stop there.
  std::array<short, kLastSector + 1> came{};
  // A sector is queued once at most, so one slot per sector is enough.
  std::array<short, kLastSector + 1> queue{};
  size_t head = 0, tail = 0;
  came[static_cast<size_t>(from)] = static_cast<short>(from);
  queue[tail++] = static_cast<short>(from);
  while (head < tail) {
    int s = queue[head++];
    // Tested for the start as well, so a search for the sector it begins in gives a course of that
    // one sector.
    if (wanted(s)) {
      // Walks back from the end: with came[5] = 2 and came[2] = 1, a search from 1 collects 5, 2,
      // 1 and reverses it to 1, 2, 5.
      std::vector<int> course{s};
      while (course.back() != from) course.push_back(came[static_cast<size_t>(course.back())]);
      std::reverse(course.begin(), course.end());
      return course;
    }
    for (int w : chart[s].warps) {
      // The first sector to reach w keeps it; overwriting came here would lose the lowest-numbered
      // course among equals.
      if (came[static_cast<size_t>(w)] != 0 || !MayEnter(chart[w], passage)) continue;
      came[static_cast<size_t>(w)] = static_cast<short>(s);
      queue[tail++] = static_cast<short>(w);
    }
  }
  return {};
}

bool InRange(long n) { return n >= kFirstSector && n <= kLastSector; }

// Searches twice: a detour round fighters wins however long it is, and only when there is none may
// the course pass through them.
Course Around(const SectorChart& chart, int from, const std::function<bool(int)>& wanted) {
  Course c;
  if (!InRange(from) || !chart[from].known) {
    c.end = CourseEnd::UnknownStart;
    return c;
  }
  c.sectors = Search(chart, from, Passage::AroundFighters, wanted);
  if (c.sectors.empty()) {
    c.sectors = Search(chart, from, Passage::ThroughFighters, wanted);
    c.through_fighters = !c.sectors.empty();
  }
  c.end = c.sectors.empty() ? CourseEnd::NoCourse : CourseEnd::Found;
  return c;
}

}  // namespace

// Sectors beyond the end of records keep their defaults and so stay unknown, as does slot 0.
SectorChart::SectorChart(const std::vector<SectorRecord>& records) : sectors_(kLastSector + 1) {
  for (size_t n = kFirstSector; n < records.size() && n <= kLastSector; ++n) {
    const SectorRecord& r = records[n];
    ChartSector& s = sectors_[n];
    s.known = !HasNoInformation(r);
    if (!s.known) continue;
    s.fighters = IsHeldByFighters(r);
    s.warps = KnownWarpsOf(r);
    if (HasTradingData(r)) s.port = r.PortField;
    s.bust = BustDateOf(r);
  }
}

// Out-of-range numbers share slot 0, which is never known and has no warps, so callers need no
// range check of their own.
const ChartSector& SectorChart::operator[](long n) const { return sectors_[InRange(n) ? static_cast<size_t>(n) : 0]; }

bool SectorChart::leads_to(int from, int to) const {
  const std::vector<int>& w = (*this)[from].warps;
  return std::binary_search(w.begin(), w.end(), to);
}

Text PortPattern(const Text& port) {
  Text p;
  for (int c = kFuelOre; c <= kEquipment; ++c) p += DirectionLetter(DirectionChar(port, c));
  return p;
}

int PortClass(const Text& port) {
  if (port.empty()) return 0;
  Text p = PortPattern(port);
  for (size_t k = 1; k < kClassPatterns.size(); ++k)
    if (p == kClassPatterns[k]) return static_cast<int>(k);
  return 0;
}

Course FindCourse(const SectorChart& chart, int from, int to) {
  // The end is checked only when the start is good, so with both unknown Around reports
  // UnknownStart.
  if (InRange(from) && chart[from].known && (!InRange(to) || !chart[to].known)) {
    Course c;
    c.end = CourseEnd::UnknownEnd;
    return c;
  }
  return Around(chart, from, [to](int s) { return s == to; });
}

Course NearestPort(const SectorChart& chart, int from, int c, bool buys) {
  return Around(chart, from, [&](int s) {
    // A space as direction means the port buys; comparing that with buys serves both questions,
    // and a sector without trading data never matches.
    const Text& port = chart[s].port;
    return !port.empty() && (DirectionChar(port, c) == ' ') == buys;
  });
}

std::vector<Reached> Neighbourhood(const SectorChart& chart, int center, int depth) {
  std::vector<Reached> reached;
  if (!InRange(center)) return reached;
  std::array<int, kLastSector + 1> distance;
  distance.fill(-1);
  distance[static_cast<size_t>(center)] = 0;
  reached.push_back({center, 0});
  // The result doubles as the queue. It is walked by index and each entry copied out, because
  // push_back may move the elements.
  for (size_t i = 0; i < reached.size(); ++i) {
    auto [s, d] = reached[i];
    // Sectors at the full depth are listed but not expanded: depth 0 gives the center alone, depth
    // 1 adds the sectors it warps to.
    if (d == depth || !chart[s].known) continue;
    for (int w : chart[s].warps) {
      if (distance[static_cast<size_t>(w)] >= 0) continue;
      distance[static_cast<size_t>(w)] = d + 1;
      reached.push_back({w, d + 1});
    }
  }
  return reached;
}

}  // namespace dorvane
