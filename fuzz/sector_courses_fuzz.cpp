// Courses, nearest ports and the change list over any sector file's bytes.
// Checked, for sector pairs the input picks:
// - a course found starts and ends where asked, takes only warps the file
//   knows, never steps into an unknown sector or twice into one, and goes
//   through fighters only when it says so;
// - it is as short as a breadth-first search over the known warps allows
//   (round fighters when there is a way round), and no course is found only
//   when that search does not reach the end;
// - a nearest port found trades as asked;
// - a file compared with itself has no changes.
#include <string>

#include "fuzz/fuzz_common.h"
#include "sectors/sector_changes.h"
#include "sectors/sector_courses.h"

using namespace dorvane;

namespace {

// The distance by known warps from `from`, fighters or not; -1 when unreached.
int Distance(const SectorChart& chart, int from, int to) {
  for (Reached r : Neighbourhood(chart, from, kLastSector))
    if (r.sector == to) return chart[to].known ? r.distance : -1;
  return -1;
}

// The same search stepping only into known sectors without fighters.
int ClearDistance(const SectorChart& chart, int from, int to) {
  std::vector<int> distance(kLastSector + 1, -1), queue{from};
  distance[static_cast<size_t>(from)] = 0;
  for (size_t head = 0; head < queue.size(); ++head) {
    const int s = queue[head];
    if (s == to) return distance[static_cast<size_t>(s)];
    for (int w : chart[s].warps) {
      if (distance[static_cast<size_t>(w)] >= 0 || !chart[w].known || chart[w].fighters) continue;
      distance[static_cast<size_t>(w)] = distance[static_cast<size_t>(s)] + 1;
      queue.push_back(w);
    }
  }
  return -1;
}

void CheckCourse(const SectorChart& chart, const Course& c, int from, const char* what) {
  if (c.end != CourseEnd::Found) return;
  FUZZ_CHECK(!c.sectors.empty() && c.sectors.front() == from, "%s from %d starts elsewhere", what, from);
  std::vector<bool> seen(kLastSector + 1, false);
  bool fighters = false;
  for (size_t i = 0; i < c.sectors.size(); ++i) {
    int s = c.sectors[i];
    FUZZ_CHECK(s >= kFirstSector && s <= kLastSector && chart[s].known, "%s steps into unknown sector %d", what, s);
    FUZZ_CHECK(!seen[static_cast<size_t>(s)], "%s comes back to %d", what, s);
    seen[static_cast<size_t>(s)] = true;
    if (i == 0) continue;
    FUZZ_CHECK(chart.leads_to(c.sectors[i - 1], s), "%s takes no warp from %d to %d", what, c.sectors[i - 1], s);
    fighters |= chart[s].fighters;
  }
  FUZZ_CHECK(fighters == c.through_fighters, "%s: fighters on the way %d, said %d", what, fighters, c.through_fighters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<SectorRecord> records = RecordsOfBytes(bytes);
  const SectorChart chart(records);
  dorvane::fuzz::Rng rng(dorvane::fuzz::HashOf(bytes));
  const int whole = static_cast<int>(std::min<size_t>(size / kSectorRecordLength, kLastSector));
  for (int k = 0; k < 8; ++k) {
    // Sectors of the file mostly, now and then one beyond it or out of range.
    auto pick = [&] { return static_cast<int>(rng.below(static_cast<size_t>(whole) + 3)); };
    const int from = pick(), to = pick();
    Course c = FindCourse(chart, from, to);
    CheckCourse(chart, c, from, "a course");
    const int distance = from >= kFirstSector && chart[from].known ? Distance(chart, from, to) : -1;
    if (c.end == CourseEnd::Found) {
      FUZZ_CHECK(c.sectors.back() == to, "the course from %d ends at %d, not %d", from, c.sectors.back(), to);
      const int warps = static_cast<int>(c.sectors.size()) - 1;
      const int clear = ClearDistance(chart, from, to);
      FUZZ_CHECK(warps == (c.through_fighters ? distance : clear), "course %d to %d: %d warps, search %d, clear %d",
                 from, to, warps, distance, clear);
      FUZZ_CHECK(clear < 0 || !c.through_fighters, "course %d to %d goes through fighters past a way round", from,
                 to);
    } else {
      FUZZ_CHECK(distance < 0, "no course from %d to %d, yet the search reaches it in %d", from, to, distance);
    }
    const int commodity = 1 + static_cast<int>(rng.below(3));
    const bool buys = rng.below(2) == 0;
    Course near = NearestPort(chart, from, commodity, buys);
    CheckCourse(chart, near, from, "a nearest port");
    if (near.end == CourseEnd::Found) {
      const Text& port = chart[near.sectors.back()].port;
      FUZZ_CHECK(!port.empty() && (DirectionChar(port, commodity) == ' ') == buys, "port %d does not trade as asked",
                 near.sectors.back());
    }
  }
  FUZZ_CHECK(ChangesBetween(records, records).empty(), "a file differs from itself");
  return 0;
}
