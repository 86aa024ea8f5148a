// The viewer: from Enter on a sector number to the complete display, with
// every byte through the ANSI console. A sector with six neighbours.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/keyboard.h"
#include "sectors/viewer.h"

namespace {

class BenchProcess : public dorvane::Process {
 public:
  std::string command_tail() const override { return "1 2400"; }
  std::string today() const override { return "01-01-2026"; }
  void shell() override {}
};

std::string Slot(int n) {
  std::string t = std::to_string(n);
  return std::string(4 - t.size(), ' ') + t;
}

// Records 1 to 1000: sector n warps to the six sectors after it.
std::string MakeFile() {
  std::string bytes;
  for (int n = 1; n <= 1000; ++n) {
    std::string warps = Slot(n);
    for (int k = 1; k <= 6; ++k) warps += " " + Slot((n + k - 1) % 1000 + 1);
    warps.resize(40, ' ');
    std::string port = "     " + std::string(n % 2 ? "-" : " ") + " 2000 100%   1500  90% - 800  45%";
    port.resize(45, ' ');
    std::string note(60, ' ');
    bytes += "  " + warps + port + note;
  }
  return bytes;
}

void BM_DisplaySixNeighbours(benchmark::State& state) {
  auto path = std::filesystem::temp_directory_path() / ("viewer-bench-" + std::to_string(::getpid()) + ".ZAX");
  std::ofstream(path, std::ios::binary) << MakeFile();
  dorvane::Platform p;
  p.keyboard = std::make_unique<dorvane::QueueKeyboard>();
  p.process = std::make_unique<BenchProcess>();
  dorvane::Session s{p};
  s.EscPrefix = "\x1b[";
  s.TitleBar = std::string(80, ' ');
  s.console_channel = p.channels.free_channel();
  p.channels.attach(s.console_channel, std::make_unique<dorvane::Channel>());
  {
    dorvane::SectorFile file(s, path.string());
    for (auto _ : state) {
      dorvane::DisplaySector(s, file, "500");
      p.console.clear_transcript();
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_DisplaySixNeighbours)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
