/*
 * Answers zaxinfo's command-line requests and holds the file loading that the screens share.
 * AnswerScriptRequest matches the option against a table, checks the number of operands, loads the
 * file and passes its chart to Answer, which checks the operands' values and prints. Answers go to
 * out, complaints and notices to err, and the returned number tells a script how it went.
 */
#include "tools/zaxinfo/zaxinfo_script.h"

#include <sys/stat.h>

#include <ostream>

#include "platform/base/run_time_error.h"
#include "platform/dos/files.h"
#include "platform/platform.h"
#include "sectors/sector_changes.h"
#include "tools/zaxcon/zaxcon.h"
#include "tools/zaxinfo/zaxinfo_courses.h"
#include "tools/zaxinfo/zaxinfo_map.h"

namespace dorvane {
namespace {

// Scripts see these: 0 for an answer, 1 for a proper request with nothing to report, 2 for bad
// operands, an unreadable file or a map that could not be drawn.
constexpr int kFound = 0, kNone = 1, kBadInput = 2;

struct Request {
  const char* option;
  // Does not count the option itself: --course has 3 operands and so needs 4 arguments.
  size_t operands;  // the file last among them
  const char* usage;
};
constexpr Request kRequests[] = {
    {"--course", 3, "--course FROM TO FILE"},
    {"--nearest", 4, "--nearest SECTOR buys|sells COMMODITY FILE"},
    {"--changes", 1, "--changes FILE"},
    {"--map", 3, "--map SECTOR WARPS FILE"},
    {"--course-map", 3, "--course-map FROM TO FILE"},
};

constexpr int kDeepestMap = 9;

// Prints the three file names one to a line so a script can pick them up. No viewer is started,
// hence the false given to MapReport.
int PrintMap(std::ostream& out, std::ostream& err, const SectorChart& chart, const MapGraph& map, const Text& base) {
  MapFiles files = DrawMap(chart, map, base);
  if (!files.error.empty()) {
    err << "zaxinfo: " << MapReport(files, false) << "\n";
    return kBadInput;
  }
  out << files.dot << "\n" << files.svg << "\n" << files.png << "\n";
  return kFound;
}

int PrintCourse(std::ostream& out, const SectorChart& chart, const Course& c, const Text& heading) {
  // Comes before the test, so a search that finds nothing still prints its outcome.
  out << heading << "\n";
  if (c.end != CourseEnd::Found) return kNone;
  for (const CourseLine& line : CourseSteps(chart, c)) out << line.text << "\n";
  if (Text warning = CourseWarning(c); !warning.empty()) out << warning << "\n";
  return kFound;
}

// Relies on the caller for the number of operands, as it indexes them unchecked, and for the path
// in the last one.
int Answer(const Request& r, const std::vector<std::string>& operands, const SectorChart& chart, std::ostream& out,
           std::ostream& err) {
  if (Text(r.option) == "--changes") {
    Platform p;
    Session s{p};
    Text message;
    std::optional<std::vector<SectorChange>> lines = ChangesSinceLastDownload(s, operands[0], message);
    // A missing earlier download is no failure: it gives an empty list with a message, which is
    // printed to out and ends in kNone.
    if (!lines) {
      err << "zaxinfo: " << message << "\n";
      return kBadInput;
    }
    if (!message.empty()) out << message << "\n";
    for (const SectorChange& line : *lines) out << line.text << "\n";
    return lines->empty() ? kNone : kFound;
  }
  auto sector = [&](const std::string& typed) {
    std::optional<int> n = SectorFrom(typed);
    if (!n) err << "zaxinfo: \"" << typed << "\" is no sector from 1 to 1000.\n";
    return n;
  };
  const Text& file = operands.back();
  if (Text(r.option) == "--course" || Text(r.option) == "--course-map") {
    // Both operands are converted before either is tested, so two bad sectors give two complaints
    // in one run.
    std::optional<int> from = sector(operands[0]), to = sector(operands[1]);
    if (!from || !to) return kBadInput;
    Course c = FindCourse(chart, *from, *to);
    // A course map without a course has nothing to draw, so it ends like --course, with the
    // heading and kNone.
    if (Text(r.option) == "--course" || c.end != CourseEnd::Found)
      return PrintCourse(out, chart, c, CourseHeading(c, *from, std::to_string(*to)));
    return PrintMap(out, err, chart, CourseMap(chart, c, BoardOf(file)),
                    MapBase(file, std::to_string(*from) + "-TO-" + std::to_string(*to)));
  }
  if (Text(r.option) == "--map") {
    std::optional<int> center = sector(operands[0]);
    if (!center) return kBadInput;
    std::optional<int> depth = SectorFrom(operands[1]);
    // SectorFrom alone would let a depth of 10 to 1000 through, as a typed operand has no field
    // width to limit it.
    if (!depth || *depth > kDeepestMap) {
      err << "zaxinfo: \"" << operands[1] << "\" is no number of warps from 1 to " << kDeepestMap << ".\n";
      return kBadInput;
    }
    if (!chart[*center].known) {
      out << "Sector " << *center << " is unknown: the file holds nothing about it.\n";
      return kNone;
    }
    return PrintMap(out, err, chart, NeighbourhoodMap(chart, *center, *depth, BoardOf(file)),
                    MapBase(file, std::to_string(*center) + "-" + std::to_string(*depth)));
  }
  // Whatever was not matched above is treated as --nearest, so a new row in kRequests needs its
  // own branch before this.
  std::optional<int> from = sector(operands[0]);
  if (!from) return kBadInput;
  Text direction = upper(operands[1]);
  if (direction != "BUYS" && direction != "SELLS") {
    err << "zaxinfo: \"" << operands[1] << "\" is neither buys nor sells.\n";
    return kBadInput;
  }
  std::optional<int> c = CommodityFrom(operands[2]);
  if (!c) {
    err << "zaxinfo: \"" << operands[2] << "\" is no commodity (ore, organics, equipment).\n";
    return kBadInput;
  }
  bool buys = direction == "BUYS";
  Course course = NearestPort(chart, *from, *c, buys);
  return PrintCourse(out, chart, course, NearestHeading(course, *from, *c, buys));
}

// Follows symbolic links, so a link to a file counts as one; a directory does not.
bool IsRegularFile(const Text& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// On failure only message is set, on success only notice, so callers may take a filled message as
// the reason for an empty result.
std::optional<SectorBook> LoadBook(Session& s, const Text& path, Text& message, Text& notice) {
  if (!IsRegularFile(path)) {
    message = "File " + path + " was not found.";
    return std::nullopt;
  }
  SectorBook book;
  try {
    book = ReadSectorBook(s, path);
  } catch (const RunTimeError& e) {
    message = "Cannot read " + path + " (error " + std::to_string(e.number()) + ").";
    return std::nullopt;
  }
  long known = 0;
  for (long n = kFirstSector; n <= kLastSector; ++n) known += !HasNoInformation(book[n]);
  // Tested before the share of damaged records, so a file too short for one record gets the
  // message with its byte count. After that, 501 unexpected records of 1000 refuse the file and
  // 500 do not.
  if (book.whole_records == 0) {
    message = path + " holds no whole 147-byte sector record (" + std::to_string(book.partial_bytes) + " bytes).";
    return std::nullopt;
  }
  // Records of another length read across their bounds: most are damaged.
  if (known == 0 || book.unexpected * 2 > book.whole_records) {
    message = path + " holds no sector this program can read" +
              (book.unexpected > 0 ? " (" + std::to_string(book.unexpected) + " damaged records)." : ".");
    return std::nullopt;
  }
  notice = BookNotice(book);
  return book;
}

std::optional<std::vector<SectorChange>> ChangesSinceLastDownload(Session& s, const Text& path, Text& message) {
  Text old_path = zaxcon::OldFilePath(path);
  if (Text on_disk = existing_file(old_path); !on_disk.empty()) old_path = on_disk;
  if (!IsRegularFile(old_path)) {
    message = "No earlier download to compare with: " + old_path + " is made when zaxcon replaces " + path + ".";
    return std::vector<SectorChange>{};
  }
  Text notice;
  // The current file is read first, and the earlier one only if that worked. An empty `before`
  // therefore stands for either failure, with message naming the file at fault. The notices of
  // both are dropped.
  std::optional<SectorBook> now = LoadBook(s, path, message, notice), before;
  if (now) before = LoadBook(s, old_path, message, notice);
  if (!before) return std::nullopt;
  return ChangesBetween(before->records, now->records);
}

// Gives nullopt when there are no arguments or the first is no known option, leaving the caller to
// go on; a known option always yields a number.
std::optional<int> AnswerScriptRequest(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  for (const Request& r : kRequests) {
    if (args[0] != r.option) continue;
    if (args.size() != r.operands + 1) {
      err << "Usage: zaxinfo " << r.usage << "\n";
      return kBadInput;
    }
    std::vector<std::string> operands(args.begin() + 1, args.end());
    Text path = operands.back();
    if (Text on_disk = existing_file(path); !on_disk.empty()) path = on_disk;
    Platform p;
    Session s{p};
    Text message, notice;
    std::optional<SectorBook> book = LoadBook(s, path, message, notice);
    if (!book) {
      err << "zaxinfo: " << message << "\n";
      return kBadInput;
    }
    if (!notice.empty()) err << "zaxinfo: " << path << ": " << notice << "\n";
    // Answer names maps and looks for the earlier download by this operand, so it must hold the
    // path that was really read.
    operands.back() = path;
    return Answer(r, operands, SectorChart(book->records), out, err);
  }
  return std::nullopt;
}

}  // namespace dorvane
