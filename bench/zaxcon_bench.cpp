// zaxcon on the capture of a whole 1000-sector universe, as the download
// records it from the game stand-in: seconds per compile (read, parse, write
// the 1000 records through a temporary file and rename) and the peak memory
// of a process that does one compile and nothing else.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/game.h"
#include "sim/options.h"
#include "tools/zaxcon.h"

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

}  // namespace

int main() {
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

  // One compile in a child of its own, so that its peak is not this process's.
  pid_t child = fork();
  if (child == 0) {
    std::ostringstream quiet;
    _exit(dorvane::zaxcon::CompileCapture(base, quiet) ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  fs::remove_all(dir);
  std::printf("zaxcon: %.4f s per compile of a %zu-byte capture (1000 sectors, mean of %d); peak memory %ld kB\n",
              seconds, capture.size(), kRuns, usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
