#pragma once
// Ways between sectors as the sector file knows them: the shortest course
// from one sector to another, the nearest port that trades a commodity, and
// the sectors within a few warps of one. Pure over records read once.
#include <array>
#include <vector>

#include "sectors/sector_record.h"

namespace dorvane {

struct ChartSector {
  bool known = false;      // the file holds information about it
  bool fighters = false;   // fighters were seen there
  std::vector<int> warps;  // every sector its warps lead to, ascending
  Text port;               // PortField when the port has trading data, else empty
  Text bust;               // the last bust's date, or empty
};

class SectorChart {
 public:
  // records[n] is sector n's record; missing entries read as no information.
  explicit SectorChart(const std::vector<SectorRecord>& records);
  // Sector n; a blank, unknown sector for any number outside 1 to 1000.
  const ChartSector& operator[](long n) const;
  bool leads_to(int from, int to) const;

 private:
  std::vector<ChartSector> sectors_;  // [0] is the unknown sector
};

// The port's class by what it buys and sells (1 "BBS" ... 8 "BBB"); 0 for no port.
int PortClass(const Text& port);
// "BSB": the three letters of a port.
Text PortPattern(const Text& port);

enum class CourseEnd { Found, NoCourse, UnknownStart, UnknownEnd };

struct Course {
  CourseEnd end = CourseEnd::NoCourse;
  std::vector<int> sectors;       // the start, every step, the end
  bool through_fighters = false;  // no way round them: some step holds fighters
};

// Fewest warps from `from` to `to`; of equal courses the one with the lowest
// sector numbers, step by step. Sectors with fighters are gone round when
// there is a way; unknown sectors are never a step.
Course FindCourse(const SectorChart& chart, int from, int to);

// The nearest port (from itself on) whose direction for commodity c is
// buying (`buys`) or selling, and the course to it; ties as FindCourse.
Course NearestPort(const SectorChart& chart, int from, int c, bool buys);

// Sectors reached from `center` by at most `depth` known warps, with their
// distance, in the order a breadth-first search meets them. Unknown sectors
// are listed where a warp names them but lead nowhere.
struct Reached {
  int sector, distance;
};
std::vector<Reached> Neighbourhood(const SectorChart& chart, int center, int depth);

}  // namespace dorvane
