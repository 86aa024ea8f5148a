#pragma once
// ZAXCON: compiles a sector download's capture file (NAME.TMP) into the
// sector file (NAME.ZAX) that dorvane reads, and ends (dorvane goes on).
#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane::zaxcon {

inline constexpr int kSectors = 1000;

struct PortInfo {
  std::array<bool, 3> buys{};  // Fuel Ore, Organics, Equipment
  std::array<long, 3> amount{}, percent{};
};

struct SectorInfo {
  bool listed = false;  // in the warp index: its warps are known
  std::vector<int> warps;
  std::optional<PortInfo> port;
  bool fighters = false;     // hostile fighters block it
  bool warp_target = false;  // some listed sector's warps lead here
};

// What a capture taught about sectors 1 to 1000 (entry 0 unused).
struct SectorMap {
  std::array<SectorInfo, kSectors + 1> sector;
  // Lines inside the listings that were no listing lines: what the game
  // told the player meanwhile (messages, radio calls, time warnings).
  long skipped_lines = 0;
};

// A capture that cannot be read: the line (from 1), what is wrong there and
// the line as it reads, blanks on both sides removed.
struct CaptureError : std::runtime_error {
  CaptureError(long line_number, const std::string& what, std::string line_text = "")
      : std::runtime_error(what), line(line_number), text(std::move(line_text)) {}
  long line;
  std::string text;
};

// Called now and then while a large capture is read: bytes done, in all.
using Progress = std::function<void(long done, long total)>;

// Parses the data-mode listings of a capture fed piece by piece, line by
// line as each completes: memory stays that of one line, whatever the size.
class CaptureParser {
 public:
  explicit CaptureParser(long total_bytes, Progress progress = {});
  ~CaptureParser();
  void feed(std::string_view bytes);
  // The map, or CaptureError when the capture is not a complete listing.
  SectorMap finish();

 private:
  struct Lines;
  SectorMap map_;
  std::unique_ptr<Lines> lines_;
  long total_, done_ = 0;
  Progress progress_;
};

// The same on a capture held whole.
SectorMap ParseCapture(std::string_view capture, const Progress& progress = {});

// The 147-byte record of sector n. old_note is the NoteField (60 bytes) of
// the record the file held before, kept so that bust dates survive; blanks
// when there was none.
std::string RecordFor(const SectorMap& map, int n, std::string_view old_note);

// What the new sector file tells that the one it replaced did not.
struct Changes {
  bool replaced = false;  // there was a file before
  int sectors_added = 0;  // known now, without information before
  int ports_added = 0;    // a port where there was no port information
  int ports_changed = 0;  // a port listed before with other directions, amounts or percentages
  // New warps, ports found or changed, busts since the last download, a line
  // each. zaxinfo shows the same from the file kept (OldFilePath), its busts
  // those recorded since this compile.
  std::vector<std::string> lines;
};

// Where the file a compile replaces is kept, as it was: NAME.OLD beside
// NAME.ZAX (in the letters' case of the extension). Its bust dates are the
// ones the next compile finds in place: busts recorded after are news.
std::string OldFilePath(const std::string& zax_path);

// Records 1 to 1000 into zax_path through a temporary file renamed over it;
// existing NoteFields are kept, and the file replaced is kept as
// OldFilePath. Throws std::runtime_error naming the file; the old file is
// then untouched.
Changes WriteSectorFile(const std::string& zax_path, const SectorMap& map);

// The two halves of "::" + dorvane's command line + " " + the capture's path
// and name without extension.
struct Invocation {
  std::string dorvane_command_line;
  std::string base;
};
// After a hand-over dorvane's arguments are known: its command line is the
// longest run of their last ones, joined by blanks, that the text after "::"
// starts with, and the base is everything behind it, capture there or not.
// Otherwise the base is the shortest blank-separated tail naming an existing
// .TMP (names may hold blanks), else the last word. Empty without "::".
std::optional<Invocation> ParseInvocation(const std::vector<std::string>& args,
                                          const std::function<bool(const std::string&)>& exists,
                                          const std::optional<std::vector<std::string>>& dorvane_arguments = {});

// Reads base.TMP, writes base.ZAX and tells `out` what it did; false,
// after a message naming the file and line, when nothing was written.
bool CompileCapture(const std::string& base, std::ostream& out);

// The whole tool: compile, report, then end when dorvane started it, or
// start dorvane in its place with the command line's words.
int ZaxconMain(int argc, char** argv);

}  // namespace dorvane::zaxcon
