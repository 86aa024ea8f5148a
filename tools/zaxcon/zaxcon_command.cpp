// The tool's run: what the hand-over told it, the compile, what it did, and
// the way back to dorvane.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "platform/base/text.h"
#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "startup/program_info.h"
#include "tools/zaxcon/zaxcon.h"

namespace dorvane::zaxcon {
namespace {

constexpr size_t kReadPiece = 64 * 1024;
// Lines of the change list the summary shows; the screen holds the rest of it.
constexpr size_t kChangeLinesShown = 12;

constexpr const char* kUsage =
    "Usage: zaxcon ::DORVANE-COMMAND-LINE PATH/NAME\n"
    "Compiles PATH/NAME.TMP (the capture of a sector download) into the sector file\n"
    "PATH/NAME.ZAX, keeping the bust dates of the file it replaces. dorvane's F4 key\n"
    "starts it this way, and dorvane goes on when it ends; started by hand that way,\n"
    "it then starts dorvane with DORVANE-COMMAND-LINE.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "See zaxcon(1).\n";

// Any capture that is there, readable or not: its name is the base, and the
// compile then says what is wrong with it.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A capture's line for the terminal: control bytes shown as "?", and no
// more than 76 characters of it.
std::string Printable(const std::string& line) {
  std::string out;
  for (char c : line.substr(0, 76)) out += static_cast<unsigned char>(c) < 32 ? '?' : c;
  return line.size() > 76 ? out + "..." : out;
}

// "1 port", "2 ports".
std::string Count(long n, const std::string& thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

// What was built, what was skipped and what changed, a line each.
void Report(std::ostream& out, const std::string& zax_path, const SectorMap& map, const Changes& changes) {
  long listed = 0, warps = 0, ports = 0, blocked = 0;
  for (int n = 1; n <= kSectors; ++n) {
    const SectorInfo& s = map.sector[n];
    listed += s.listed;
    warps += static_cast<long>(s.warps.size());
    ports += s.port.has_value();
    blocked += s.fighters;
  }
  out << "ZAXCON: " << Count(listed, "sector") << " with " << Count(warps, "warp") << ", " << Count(ports, "port")
      << ", " << blocked << " blocked by fighters.\n";
  out << "ZAXCON: " << Count(map.skipped_lines, "line") << " inside the listings skipped"
      << " (messages the game sent meanwhile).\n";
  if (changes.replaced) {
    out << "ZAXCON: since the last download " << Count(changes.sectors_added, "sector") << " added, "
        << Count(changes.ports_added, "port") << " added, " << Count(changes.ports_changed, "port") << " changed.\n";
    for (size_t i = 0; i < changes.lines.size() && i < kChangeLinesShown; ++i) out << "  " << changes.lines[i] << "\n";
    if (changes.lines.size() > kChangeLinesShown)
      out << "  ... and " << changes.lines.size() - kChangeLinesShown << " more (zaxinfo lists them all).\n";
  } else {
    out << "ZAXCON: a new sector file.\n";
  }
  out << "ZAXCON: " << kSectors << " records written to " << zax_path << "\n";
}

// Why a capture cannot be read, in words for the user.
std::string ReadFailure(int error) {
  if (error == ENOENT) return "no such capture file";
  return std::strerror(error);
}

// The capture, read piece by piece into the parser. Returns 0 or the errno
// of the failed open or read.
int ReadCapture(const std::string& path, const Progress& progress, std::optional<SectorMap>& map) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) < 0 || S_ISDIR(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return error;
  }
  CaptureParser parser(static_cast<long>(st.st_size), progress);
  std::vector<char> piece(kReadPiece);
  for (;;) {
    ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    try {
      parser.feed({piece.data(), static_cast<size_t>(n)});
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  ::close(fd);
  map = parser.finish();
  return 0;
}

}  // namespace

bool CompileCapture(const std::string& base, std::ostream& out) {
  // A sector file already there in other letters is the one to replace (its bust dates kept).
  const std::string capture_path = base + ".TMP", existing = existing_file(base + ".ZAX");
  const std::string zax_path = existing.empty() ? base + ".ZAX" : existing;
  out << "ZAXCON: compiling " << capture_path << " into " << zax_path << "\n" << std::flush;
  bool shown = false;
  Progress progress = [&](long done, long total) {
    out << "\r  reading " << done / 1024 << " of " << total / 1024 << " kB" << std::flush;
    shown = true;
  };
  auto end_progress = [&] {
    if (shown) out << "\n";
    shown = false;
  };
  try {
    std::optional<SectorMap> map;
    if (int error = ReadCapture(capture_path, progress, map)) {
      end_progress();
      out << "ZAXCON: cannot read " << capture_path << ": " << ReadFailure(error) << ".\n";
    } else {
      end_progress();
      Changes changes = WriteSectorFile(zax_path, *map);
      Report(out, zax_path, *map, changes);
      return true;
    }
  } catch (const CaptureError& e) {
    end_progress();
    out << "ZAXCON: " << capture_path << " line " << e.line << ": " << e.what() << "\n";
    if (!e.text.empty()) out << "ZAXCON: the line reads \"" << Printable(e.text) << "\"\n";
  } catch (const std::exception& e) {
    end_progress();
    out << "ZAXCON: " << e.what() << "\n";
  }
  out << "ZAXCON: " << zax_path << " was left as it was.\n";
  return false;
}

std::optional<Invocation> ParseInvocation(const std::vector<std::string>& args,
                                          const std::function<bool(const std::string&)>& exists,
                                          const std::optional<std::vector<std::string>>& dorvane_arguments) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  if (line.rfind("::", 0) != 0) return std::nullopt;
  std::string rest = line.substr(2);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  if (rest.empty()) return std::nullopt;
  if (dorvane_arguments) {
    for (size_t first = 0; first < dorvane_arguments->size(); ++first) {
      std::string tail;
      for (size_t i = first; i < dorvane_arguments->size(); ++i)
        tail += (i > first ? " " : "") + (*dorvane_arguments)[i];
      tail = ltrim(rtrim(tail));
      if (!tail.empty() && rest.size() > tail.size() + 1 && rest.rfind(tail + " ", 0) == 0)
        return Invocation{tail, rest.substr(tail.size() + 1)};
    }
  }
  size_t last_blank = rest.rfind(' ');
  for (size_t at = last_blank; at != std::string::npos && at > 0; at = rest.rfind(' ', at - 1)) {
    if (exists(rest.substr(at + 1) + ".TMP")) return Invocation{rest.substr(0, at), rest.substr(at + 1)};
  }
  if (last_blank == std::string::npos) return Invocation{"", rest};
  return Invocation{rest.substr(0, last_blank), rest.substr(last_blank + 1)};
}

int ZaxconMain(int argc, char** argv) {
  if (std::optional<int> answered = AnswerInfoRequest(argc, argv, "zaxcon", kUsage)) return *answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<Invocation> inv = ParseInvocation(args, Exists, RecordedDorvaneArguments());
  if (!inv) {
    std::cerr << kUsage;
    return 2;
  }
  const bool compiled = CompileCapture(inv->base, std::cout);
  std::cout << std::flush;
  // dorvane, which started us, shows what we wrote and goes on.
  if (RecordedDorvaneArguments()) return compiled ? 0 : 1;
  if (!compiled && isatty(STDIN_FILENO)) {
    std::cout << "Press Enter to return to dorvane." << std::flush;
    std::string ignored;
    std::getline(std::cin, ignored);
  }
  std::string message;
  try {
    SystemProcess(argc, argv).return_to_dorvane(inv->dorvane_command_line);
  } catch (const HandOver& back) {
    message = ExecHandOver(back, argv[0]);
  }
  std::cerr << message << "\n";
  return 1;
}

}  // namespace dorvane::zaxcon
