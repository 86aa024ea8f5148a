/*
 * Turns the command tail into a sector file to browse and runs the browser on the terminal. A tail
 * that begins with "::" carries dorvane's own command line, which is handed back once browsing
 * ends. The file test is passed in as a function, so the parser itself touches no disk.
 */
#include "tools/zaxinfo_command.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/process.h"
#include "tools/zaxinfo_screens.h"
#include "tools/zaxset_host.h"

namespace dorvane {
namespace {

constexpr const char* kExtension = ".ZAX";

bool IsFile(const Text& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExtension(const Text& name) { return name.size() > 4 && upper(right(name, 4)) == kExtension; }

}  // namespace

// A path may hold blanks, so behind "::" the shortest last part is tried first and grown
// leftwards. For "::2 9600 my dir/a" that is dir/a.ZAX, then my dir/a.ZAX; if the second is a
// file, "2 9600" is the command line. With no match the last blank splits.
std::optional<InfoStart> ParseInfoCommandLine(const Text& tail, const std::function<bool(const Text&)>& is_file) {
  if (tail.rfind("::", 0) != 0) {
    Text name = rtrim(tail);
    if (name.empty()) return std::nullopt;
    return InfoStart{false, "", EndsWithExtension(name) ? name : name + kExtension};
  }
  Text rest = rtrim(tail.substr(2));
  size_t last_blank = rest.rfind(' ');
  // The loop must end at 0: at - 1 would wrap to npos and rfind would start from the end again.
  for (size_t at = last_blank; at != Text::npos && at > 0; at = rest.rfind(' ', at - 1)) {
    if (is_file(rest.substr(at + 1) + kExtension))
      return InfoStart{true, ltrim(rtrim(rest.substr(0, at))), rest.substr(at + 1) + kExtension};
  }
  if (last_blank == Text::npos) return InfoStart{true, "", rest + kExtension};
  return InfoStart{true, ltrim(rtrim(rest.substr(0, last_blank))), rest.substr(last_blank + 1) + kExtension};
}

int ZaxinfoMain(int argc, char** argv) {
  Text tail = SystemProcess(argc, argv).command_tail();
  std::optional<InfoStart> start = ParseInfoCommandLine(tail, IsFile);
  // "-h" parses as a file name, so start is set and the status is 0; only a blank tail leaves it
  // empty.
  if (!start || tail == "-h" || tail == "--help") {
    std::fprintf(start ? stdout : stderr,
                 "usage: zaxinfo PATH/NAME[.ZAX]\n"
                 "  browses a sector file: a sector and its neighbours, every port, and the\n"
                 "  pair-port trade routes. dorvane's Alt-F key starts it as\n"
                 "  zaxinfo ::COMMAND-LINE PATH/NAME and is started again when it ends.\n");
    return start ? 0 : 2;
  }
  return RunToolOnTerminal(argc, argv, "zaxinfo", [&](Session& s) {
    BrowseSectorFile(s, start->sector_file, start->from_dorvane ? "Esc returns to dorvane." : "Esc leaves.");
    if (start->from_dorvane) s.p.process->return_to_dorvane(start->dorvane_command_line);
  });
}

}  // namespace dorvane
