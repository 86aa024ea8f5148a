/*
 * Decides from the command line whether zaxinfo prints help, answers a script or opens the browser
 * on a terminal. Help and script requests are answered first and end the run. Otherwise
 * ParseInfoCommandLine splits the tail into a sector file and, for a start in the "::" form,
 * dorvane's command line. The path is then matched to the name on disk before browsing begins, and
 * the "::" form goes back to dorvane when browsing ends.
 */
#include "tools/zaxinfo/zaxinfo_command.h"

#include <cstdio>
#include <iostream>

#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "startup/program_info.h"
#include "tools/zaxinfo/zaxinfo_screens.h"
#include "tools/zaxinfo/zaxinfo_script.h"
#include "tools/zaxset/zaxset_host.h"

namespace dorvane {
namespace {

// It must stay in capitals, because EndsWithExtension compares it with an upper-cased ending.
constexpr const char* kExtension = ".ZAX";

constexpr const char* kUsage =
    "Usage: zaxinfo PATH/NAME[.ZAX]\n"
    "       zaxinfo --course FROM TO FILE\n"
    "       zaxinfo --nearest SECTOR buys|sells COMMODITY FILE\n"
    "       zaxinfo --changes FILE\n"
    "       zaxinfo --map SECTOR WARPS FILE | --course-map FROM TO FILE\n"
    "Browses a sector file built by zaxcon: a sector and its neighbours, every port,\n"
    "and the pair-port trade routes. The name is found whatever the case of its\n"
    "letters.\n"
    "\n"
    "dorvane's Alt-F key starts it as zaxinfo ::COMMAND-LINE PATH/NAME; leaving it\n"
    "returns to dorvane. Started by hand that way, it starts dorvane with that\n"
    "command line when it ends.\n"
    "\n"
    "The other forms print for scripts: the shortest course by known warps, the\n"
    "course to the nearest port that buys or sells ore, organics or equipment, what\n"
    "changed since the download before (FILE against the NAME.OLD zaxcon keeps), a\n"
    "map of the sectors within WARPS warps or of a course, drawn by Graphviz into\n"
    "NAME-*.svg and .png beside FILE (their names printed).\n"
    "Exit status: 0 found, 1 none, 2 bad input, an unreadable file or no Graphviz.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "See zaxinfo(1).\n";

// dorvane passes the board's name in capitals; the file may be in any case.
bool IsFile(const Text& path) { return !existing_file(path).empty(); }

// A name such as "sw.zax" is left as typed. A bare ".zax" is too short to be a name with an
// extension, so the caller appends one to it.
bool EndsWithExtension(const Text& name) { return name.size() > 4 && upper(right(name, 4)) == kExtension; }

}  // namespace

std::optional<InfoStart> ParseInfoCommandLine(const Text& tail, const std::function<bool(const Text&)>& is_file) {
  if (tail.rfind("::", 0) != 0) {
    // By hand the whole tail is one path, so blanks inside it are kept and only those at the end
    // are dropped.
    Text name = rtrim(tail);
    if (name.empty()) return std::nullopt;
    return InfoStart{false, "", EndsWithExtension(name) ? name : name + kExtension};
  }
  Text rest = rtrim(tail.substr(2));
  size_t last_blank = rest.rfind(' ');
  // Going left from the last blank lengthens the candidate path a word at a time. For "::A 5 /my
  // games/SW" the second try is "/my games/SW.ZAX", leaving "A 5" for dorvane. A blank at position
  // 0 ends the loop, as at - 1 would wrap round.
  for (size_t at = last_blank; at != Text::npos && at > 0; at = rest.rfind(' ', at - 1)) {
    if (is_file(rest.substr(at + 1) + kExtension))
      return InfoStart{true, ltrim(rtrim(rest.substr(0, at))), rest.substr(at + 1) + kExtension};
  }
  // No candidate exists on disk: the last word is returned all the same, so a missing file is not
  // mistaken for a usage error.
  if (last_blank == Text::npos) return InfoStart{true, "", rest + kExtension};
  return InfoStart{true, ltrim(rtrim(rest.substr(0, last_blank))), rest.substr(last_blank + 1) + kExtension};
}

int ZaxinfoMain(int argc, char** argv) {
  if (std::optional<int> answered = AnswerInfoRequest(argc, argv, "zaxinfo", kUsage)) return *answered;
  if (std::optional<int> answered =
          AnswerScriptRequest(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr))
    return *answered;
  RecordedDorvaneArguments();  // whether dorvane started us, settled while it is still our parent
  Text tail = SystemProcess(argc, argv).command_tail();
  std::optional<InfoStart> start = ParseInfoCommandLine(tail, IsFile);
  if (!start) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The spelling found on disk replaces the one given; when nothing matches, the path stays as it
  // was.
  if (std::string on_disk = existing_file(start->sector_file); !on_disk.empty()) start->sector_file = on_disk;
  return RunToolOnTerminal(argc, argv, "zaxinfo", [&](Session& s) {
    BrowseSectorFile(s, start->sector_file, start->from_dorvane ? "Esc returns to dorvane." : "Esc leaves.");
    if (start->from_dorvane) s.p.process->return_to_dorvane(start->dorvane_command_line);
  });
}

}  // namespace dorvane
