// The tool's run: what the hand-over told it, the compile, what it did, and
// dorvane started again with its own command line.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/files.h"
#include "platform/process.h"
#include "startup/program_info.h"
#include "tools/zaxcon.h"

namespace dorvane::zaxcon {
namespace {

constexpr const char* kUsage =
    "Usage: zaxcon ::DORVANE-COMMAND-LINE PATH/NAME\n"
    "Compiles PATH/NAME.TMP (the capture of a sector download) into the sector file\n"
    "PATH/NAME.ZAX, keeping the bust dates of the file it replaces, then starts dorvane\n"
    "again with DORVANE-COMMAND-LINE. dorvane's F4 key starts it this way.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "See zaxcon(1).\n";

// stat follows symbolic links, so a link to an ordinary file counts, while a directory or a
// dangling link does not.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Summary {
  int listed = 0, ports = 0, blocked = 0;
};

// Each flag adds 0 or 1, so one sector can count under several headings, for instance as listed,
// with a port and blocked.
Summary Summarise(const SectorMap& map) {
  Summary s;
  for (int n = 1; n <= kSectors; ++n) {
    s.listed += map.sector[n].listed;
    s.ports += map.sector[n].port.has_value();
    s.blocked += map.sector[n].fighters;
  }
  return s;
}

}  // namespace

bool CompileCapture(const std::string& base, std::ostream& out) {
  // A sector file already there in other letters is the one to replace (its bust dates kept).
  const std::string capture_path = base + ".TMP", existing = existing_file(base + ".ZAX");
  const std::string zax_path = existing.empty() ? base + ".ZAX" : existing;
  out << "ZAXCON: compiling " << capture_path << " into " << zax_path << "\n" << std::flush;
  std::ifstream in(capture_path, std::ios::binary);
  if (!in) {
    out << "ZAXCON: cannot read " << capture_path << ": no such capture file.\n";
    return false;
  }
  std::string capture{std::istreambuf_iterator<char>(in), {}};
  bool shown = false;
  // The progress line is rewritten in place with a carriage return and has no line end. shown
  // remembers that one was printed, so that whatever is told next first ends that line instead of
  // overwriting it.
  Progress progress = [&](long done, long total) {
    out << "\r  reading line " << done << " of " << total << std::flush;
    shown = true;
  };
  try {
    // The whole capture is parsed before WriteSectorFile is called, so an error in the capture
    // ends the run before the sector file is touched.
    SectorMap map = ParseCapture(capture, progress);
    if (shown) out << "\n";
    WriteSectorFile(zax_path, map);
    Summary s = Summarise(map);
    out << "ZAXCON: " << s.listed << " sectors with warps, " << s.ports << " ports, " << s.blocked
              << " blocked by fighters; " << kSectors << " records written to " << zax_path << "\n";
    return true;
  } catch (const CaptureError& e) {
    if (shown) out << "\n";
    out << "ZAXCON: " << capture_path << " line " << e.line << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    if (shown) out << "\n";
    out << "ZAXCON: " << e.what() << "\n";
  }
  // Both handlers fall through to here; a successful compile has already returned.
  out << "ZAXCON: " << zax_path << " was left as it was.\n";
  return false;
}

// The path may hold blanks, so the split is found by asking which tail names a capture, the
// shortest first. With "::A 5 /my games/SW" it tries "games/SW.TMP", then "/my games/SW.TMP"; if
// the second exists, the result is "A 5" and "/my games/SW".
std::optional<Invocation> ParseInvocation(const std::vector<std::string>& args,
                                          const std::function<bool(const std::string&)>& exists) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  if (line.rfind("::", 0) != 0) return std::nullopt;
  std::string rest = line.substr(2);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  if (rest.empty()) return std::nullopt;
  size_t last_blank = rest.rfind(' ');
  // The test for at > 0 keeps at - 1 from wrapping round to npos, which would restart the search
  // at the end and never finish.
  for (size_t at = last_blank; at != std::string::npos && at > 0; at = rest.rfind(' ', at - 1)) {
    if (exists(rest.substr(at + 1) + ".TMP")) return Invocation{rest.substr(0, at), rest.substr(at + 1)};
  }
  // No capture was found: the last word is still taken as the path, so that CompileCapture can
  // name the file it could not read.
  if (last_blank == std::string::npos) return Invocation{"", rest};
  return Invocation{rest.substr(0, last_blank), rest.substr(last_blank + 1)};
}

int ZaxconMain(int argc, char** argv) {
  if (std::optional<int> answered = AnswerInfoRequest(argc, argv, "zaxcon", kUsage)) return *answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<Invocation> inv = ParseInvocation(args, IsFile);
  if (!inv) {
    std::cerr << kUsage;
    return 2;
  }
  // dorvane is started whether or not the compile worked. The pause lets a user at a terminal read
  // the error first; with redirected input nobody could answer it.
  if (!CompileCapture(inv->base, std::cout) && isatty(STDIN_FILENO)) {
    std::cout << "Press Enter to return to dorvane." << std::flush;
    std::string ignored;
    std::getline(std::cin, ignored);
  }
  std::cout << std::flush;
  // Control coming back from this call is treated as a failed start: the message is printed and
  // the status is 1.
  std::string message = ExecHandOver("DORVANE.EXE " + inv->dorvane_command_line, argv[0]);
  std::cerr << message << "\n";
  return 1;
}

}  // namespace dorvane::zaxcon
