#include "sectors/sector_courses.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace dorvane::testing {
namespace {

std::string Slot(const std::string& n) { return n == "0" ? "0   " : std::string(4 - n.size(), ' ') + n; }

// A sector as the compiler writes it: "2 3 0 5" are its slots, a zero
// slot before the warps into sectors fighters hold; "F" marks fighters seen
// there; a port as its letters ("BSB"), or none.
struct Sector {
  std::string slots;
  std::string port;
  bool fighters = false;
};

SectorRecord RecordOf(int n, const Sector& s) {
  SectorRecord r = BlankSectorRecord();
  std::string warps = Slot(std::to_string(n));
  std::istringstream in(s.slots);
  for (std::string w; in >> w;) warps += " " + Slot(w);
  r.WarpField = warps;
  r.WarpField.resize(kWarpWidth, ' ');
  std::string port = "     ";
  if (s.port.empty()) port += "0";
  for (char d : s.port) port += std::string(d == 'B' ? " " : "-") + "  100 100% ";
  r.PortField = port;
  r.PortField.resize(kPortWidth, ' ');
  if (s.fighters) r.HeadField = "F ";
  return r;
}

SectorChart ChartOf(const std::map<int, Sector>& sectors) {
  std::vector<SectorRecord> records(kLastSector + 1, BlankSectorRecord());
  for (const auto& [n, s] : sectors) records[static_cast<size_t>(n)] = RecordOf(n, s);
  return SectorChart(records);
}

std::string Shown(const Course& c) {
  static const char* const ends[] = {"found", "no course", "unknown start", "unknown end"};
  std::string t = ends[static_cast<int>(c.end)];
  for (int s : c.sectors) t += " " + std::to_string(s);
  return t + (c.through_fighters ? " (fighters)" : "");
}

// 1 <-> 2 <-> 4 and 1 <-> 3 <-> 4: two courses of two warps to 4, the one
// by 2 lower. 4 -> 5 one way, 5 -> 6 -> 1. 7 holds fighters between 6 and 8,
// the only way to 8. 9 is named by 8 but unknown. 10 leads to 11 past a
// zero slot (fighters there), and 11 is the only way on to 12.
const std::map<int, Sector> kUniverse = {
    {1, {"2 3", "BSB"}},     {2, {"1 4", "SBB"}},    {3, {"1 4", "BBS"}},       {4, {"2 3 5", "SSB"}},
    {5, {"6", ""}},          {6, {"1 7", "BSS"}},    {7, {"6 8", "SSS", true}}, {8, {"7 9", "BBB"}},
    {10, {"1 0 11", "BSB"}}, {11, {"12", "", true}}, {12, {"10", "SBS"}},
};

TEST(SectorCourses, ShortestCourses) {
  const SectorChart chart = ChartOf(kUniverse);
  struct Case {
    int from, to;
    const char* course;
  } cases[] = {
      {1, 1, "found 1"},
      {1, 4, "found 1 2 4"},    // tie with 1 3 4: the lower sector first
      {4, 6, "found 4 5 6"},    // 4 -> 5 one way
      {6, 4, "found 6 1 2 4"},  // and not back the same way
      {5, 4, "found 5 6 1 2 4"},
      {1, 8, "found 1 2 4 5 6 7 8 (fighters)"},  // no way round 7
      {6, 7, "found 6 7 (fighters)"},            // the end itself holds fighters
      {10, 12, "found 10 11 12 (fighters)"},     // the warp behind the zero slot
      {1, 9, "unknown end"},                     // named by 8's warps, nothing known
      {9, 1, "unknown start"},
      {1, 10, "no course"},  // nothing leads into 10
      {0, 1, "unknown start"},
      {1, 1001, "unknown end"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(FindCourse(chart, c.from, c.to)), c.course) << c.from << " to " << c.to;
}

TEST(SectorCourses, FightersAreGoneRoundWhenThereIsAWay) {
  // 1 -> 2 (fighters) -> 4 is shorter than 1 -> 3 -> 5 -> 4.
  const SectorChart chart =
      ChartOf({{1, {"2 3", "BSB"}}, {2, {"4", "SBB", true}}, {3, {"5", "SBB"}}, {5, {"4", "SBB"}}, {4, {"1", "SSS"}}});
  EXPECT_EQ(Shown(FindCourse(chart, 1, 4)), "found 1 3 5 4");
}

TEST(SectorCourses, NearestPortThatBuysOrSells) {
  const SectorChart chart = ChartOf(kUniverse);
  struct Case {
    int from, commodity;
    bool buys;
    const char* course;
  } cases[] = {
      {1, kFuelOre, true, "found 1"},         // the start's own port
      {1, kFuelOre, false, "found 1 2"},      // 2 and 4 sell it: 2 is nearer
      {1, kEquipment, false, "found 1 3"},    // 3 alone at one warp
      {5, kOrganics, true, "found 5 6 1 2"},  // 5 has no port; 6 sells Organics
      {6, kEquipment, true, "found 6 1"},    {2, kOrganics, false, "found 2 1"},
      {6, kFuelOre, false, "found 6 1 2"},    // 7 sells too but holds fighters
      {10, kOrganics, true, "found 10 1 2"},  // 12, behind fighters, is no nearer
      {9, kFuelOre, true, "unknown start"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shown(NearestPort(chart, c.from, c.commodity, c.buys)), c.course)
        << c.from << " " << c.commodity << " " << c.buys;
  const SectorChart lonely = ChartOf({{1, {"2", "BBB"}}, {2, {"1", ""}}});
  EXPECT_EQ(Shown(NearestPort(lonely, 2, kOrganics, false)), "no course");
}

TEST(SectorCourses, PortClassesByWhatTheyTrade) {
  const SectorChart chart = ChartOf(kUniverse);
  std::map<int, int> classes = {{1, 2}, {2, 3}, {3, 1}, {4, 4}, {5, 0}, {6, 6}, {7, 7}, {8, 8}, {12, 5}};
  for (auto [n, cls] : classes) EXPECT_EQ(PortClass(chart[n].port), cls) << n;
}

TEST(SectorCourses, NeighbourhoodStopsAtItsDepthAndAtUnknownSectors) {
  const SectorChart chart = ChartOf(kUniverse);
  auto shown = [&](int center, int depth) {
    std::string t;
    for (Reached r : Neighbourhood(chart, center, depth))
      t += std::to_string(r.sector) + ":" + std::to_string(r.distance) + " ";
    return t;
  };
  EXPECT_EQ(shown(1, 0), "1:0 ");
  EXPECT_EQ(shown(1, 2), "1:0 2:1 3:1 4:2 ");
  EXPECT_EQ(shown(6, 9), "6:0 1:1 7:1 2:2 3:2 8:2 4:3 9:3 5:4 ");
  EXPECT_EQ(shown(9, 3), "9:0 ");
}

}  // namespace
}  // namespace dorvane::testing
