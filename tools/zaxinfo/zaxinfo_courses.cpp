/*
 * Translates between what users type or read and the numbers the course search works with.
 * CommodityFrom and SectorFrom check typed input and return nullopt for anything they do not
 * accept. The other functions word a finished Course: a heading, one line a step and a warning
 * where one is due. Nothing here searches or prints; the course and chart come from the caller.
 */
#include "tools/zaxinfo/zaxinfo_courses.h"

#include <algorithm>

#include "platform/base/text.h"
#include "tools/zaxset/zaxset_host.h"

namespace dorvane {
namespace {

// Text wider than the column is returned whole, so a long number shifts the line rather than
// losing digits.
Text RightAligned(const Text& text, size_t width) {
  return text.size() >= width ? text : Text(width - text.size(), ' ') + text;
}

}  // namespace

Text CommodityName(int c) {
  switch (c) {
    case kFuelOre: return "Fuel Ore";
    case kOrganics: return "Organics";
    case kEquipment: return "Equipment";
  }
  return "";
}

std::optional<int> CommodityFrom(const Text& typed) {
  Text t = upper(ltrim(rtrim(typed)));
  if (t == "1" || t == "2" || t == "3") return t[0] - '0';
  // Three letters are the least that tell "ORE" from "ORGANICS"; "or" is turned down rather than
  // guessed.
  if (t.size() < 3) return std::nullopt;
  // A match is a typed text that begins one of these names, so "org" gives organics and "fuel o"
  // gives fuel ore, while "ores" gives nothing.
  for (auto [name, c] : {std::pair<const char*, int>{"FUEL", kFuelOre},
                         {"ORE", kFuelOre},
                         {"FUEL ORE", kFuelOre},
                         {"ORGANICS", kOrganics},
                         {"EQUIPMENT", kEquipment}})
    if (Text(name).rfind(t, 0) == 0) return c;
  return std::nullopt;
}

std::optional<int> SectorFrom(const Text& typed) {
  Text t = ltrim(rtrim(typed));
  // Four digits at most keep stoi far from overflow. Leading zeros count towards the length:
  // "0012" is sector 12, but "00012" is refused.
  if (t.empty() || t.size() > 4 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int n = std::stoi(t);
  if (n < kFirstSector || n > kLastSector) return std::nullopt;
  return n;
}

Text PortText(const ChartSector& s) {
  int cls = PortClass(s.port);
  return cls == 0 ? "no port" : "class " + std::to_string(cls) + " (" + PortPattern(s.port) + ")";
}

Text CourseHeading(const Course& c, int from, const Text& to_text) {
  const Text start = std::to_string(from);
  switch (c.end) {
    case CourseEnd::UnknownStart: return "Sector " + start + " is unknown: the file holds nothing about it.";
    case CourseEnd::UnknownEnd: return "Sector " + to_text + " is unknown: the file holds nothing about it.";
    case CourseEnd::NoCourse: return "No course from " + start + " to " + to_text + " by the warps the file knows.";
    case CourseEnd::Found: break;
  }
  // The sectors include the start, so a course through 5, 9 and 12 is 2 warps. A found course must
  // hold at least one sector, or the subtraction would wrap round.
  size_t warps = c.sectors.size() - 1;
  return "Course from " + start + " to " + std::to_string(c.sectors.back()) + ": " + std::to_string(warps) +
         (warps == 1 ? " warp." : " warps.");
}

std::vector<CourseLine> CourseSteps(const SectorChart& chart, const Course& c) {
  std::vector<CourseLine> lines;
  // The first column is the number of warps flown so far, so the starting sector stands at 0. A
  // course without sectors gives no lines.
  for (size_t i = 0; i < c.sectors.size(); ++i) {
    const ChartSector& s = chart[c.sectors[i]];
    Text text = RightAligned(std::to_string(i), 4) + RightAligned(std::to_string(c.sectors[i]), 8) + "   " +
                Fit(PortText(s), 17);
    if (s.fighters) text += "  fighters";
    if (!s.bust.empty()) text += "  bust " + s.bust;
    // Trimming removes the padding of the port column when neither fighters nor a bust follow it.
    lines.push_back({rtrim(text), s.fighters || !s.bust.empty()});
  }
  return lines;
}

Text CourseWarning(const Course& c) {
  return c.through_fighters ? "No way round fighters: the course passes a sector they hold." : "";
}

Text NearestHeading(const Course& course, int from, int c, bool buys) {
  const Text trade = Text(buys ? "buys " : "sells ") + CommodityName(c);
  // This case is worded here because CourseHeading would name a destination, and a search for the
  // nearest port has none to name.
  if (course.end == CourseEnd::NoCourse) return "No port within reach of " + std::to_string(from) + " " + trade + ".";
  if (course.end != CourseEnd::Found) return CourseHeading(course, from, "");
  size_t warps = course.sectors.size() - 1;
  // No warps means that the starting sector's own port meets the request.
  if (warps == 0) return "The port in " + std::to_string(from) + " itself " + trade + ".";
  return "The nearest port that " + trade + " is " + std::to_string(course.sectors.back()) + ", " +
         std::to_string(warps) + (warps == 1 ? " warp" : " warps") + " from " + std::to_string(from) + ".";
}

}  // namespace dorvane
