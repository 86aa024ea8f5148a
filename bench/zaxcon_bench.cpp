// zaxcon on the capture of a whole 1000-sector universe, as the download
// records it from the game stand-in: seconds per compile (read, parse, write
// the 1000 records through a temporary file and rename) and the peak memory
// of a process that does one compile and nothing else.
//   zaxcon_bench              the figures above
//   zaxcon_bench --big MIB    also one compile of that capture padded to MIB
//                             MiB with the game's prompt lines (it is read as a
//                             stream: the peak stays that of a small capture)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/bench_host.h"
#include "sim/game.h"
#include "sim/options.h"
#include "tools/zaxcon/zaxcon.h"

namespace {

// The three capture phases' bytes, from the game's own replies.
std::string CaptureFromGame() {
  auto parsed = gamesim::ParseOptions({"--stdio", "--tame", "--page-lines", "20"});
  gamesim::Game game(*parsed.options);
  game.receive("C");
  game.receive(std::string("\x02") + "ZDATA");
  std::string capture = game.receive("I");
  capture += game.receive("R");
  game.receive("Q");
  game.receive("Q");
  std::string page = game.receive("G");
  capture += page;
  while (page.find("(?=Help)?") == std::string::npos) capture += page = game.receive(" ");
  return capture;
}

// One compile in a child of its own, so that its peak is not this process's.
// False when it failed; peak_kb is its peak memory.
bool CompileInChild(const std::string& base, long& peak_kb) {
  pid_t child = fork();
  if (child == 0) {
    std::ostringstream quiet;
    _exit(dorvane::zaxcon::CompileCapture(base, quiet) ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  peak_kb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The capture with the game's command prompt repeated after it until the
// file holds mib MiB, written a piece at a time.
void WritePadded(const std::string& path, const std::string& capture, long mib) {
  std::ofstream out(path, std::ios::binary);
  out << capture;
  const std::string prompt = "\r\nCommand [TL=00:59:53]:[1] (?=Help)? ";
  std::string piece;
  while (piece.size() < (1 << 20)) piece += prompt;
  for (long written = static_cast<long>(capture.size()); written < (mib << 20);
       written += static_cast<long>(piece.size()))
    out << piece;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(
          argc, argv,
          "usage: zaxcon_bench [--big MIB]\n  zaxcon on a capture from gamesim; with --big also on a capture of MIB MiB, read as a stream\n"))
    return 0;
  long big_mib = argc == 3 && std::string(argv[1]) == "--big" ? std::atol(argv[2]) : 0;
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("zaxcon-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string base = (dir / "ALPHA").string();
  std::string capture = CaptureFromGame();
  std::ofstream(base + ".TMP", std::ios::binary) << capture;

  constexpr int kRuns = 50;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) {
    std::ostringstream quiet;
    if (!dorvane::zaxcon::CompileCapture(base, quiet)) {
      std::fprintf(stderr, "%s", quiet.str().c_str());
      return 1;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;

  long peak_kb = 0;
  bool ok = CompileInChild(base, peak_kb);
  std::printf("zaxcon: %.4f s per compile of a %zu-byte capture (1000 sectors, mean of %d); peak memory %ld kB\n",
              seconds, capture.size(), kRuns, peak_kb);
  if (ok && big_mib > 0) {
    WritePadded(base + ".TMP", capture, big_mib);
    auto big_start = std::chrono::steady_clock::now();
    ok = CompileInChild(base, peak_kb);
    double big_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - big_start).count();
    std::printf("zaxcon: %.2f s for one compile of a %ld MiB capture; peak memory %ld kB\n", big_seconds, big_mib,
                peak_kb);
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
