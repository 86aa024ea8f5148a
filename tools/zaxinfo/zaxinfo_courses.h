#pragma once
// Courses and nearest ports told in words, the same on zaxinfo's screens
// and on its command line.
#include <optional>
#include <vector>

#include "sectors/sector_courses.h"
#include "tools/zaxinfo/zaxinfo_book.h"

namespace dorvane {

// "Fuel Ore", "Organics", "Equipment".
Text CommodityName(int c);
// A commodity as typed: a number 1 to 3 or the start of its name ("ore",
// "fuel", "org", "equ"), any case.
std::optional<int> CommodityFrom(const Text& typed);
// A sector number 1 to 1000 as typed, blanks around it allowed.
std::optional<int> SectorFrom(const Text& typed);

// "class 2 (BSB)", or "no port".
Text PortText(const ChartSector& s);

struct CourseLine {
  Text text;
  bool marked = false;  // fighters or a bust there
};

// A heading line telling the course's length or why there is none.
Text CourseHeading(const Course& c, int from, const Text& to_text);
// One line a step: the sector, its port, fighters and the last bust.
std::vector<CourseLine> CourseSteps(const SectorChart& chart, const Course& c);
// What the reader must know beyond the steps: "" or the fighters warning.
Text CourseWarning(const Course& c);

// The heading of a course to the nearest port that buys or sells c.
Text NearestHeading(const Course& course, int from, int c, bool buys);

}  // namespace dorvane
