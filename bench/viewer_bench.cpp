// The viewer: from Enter on a sector number to the complete display, every
// byte through the console's ANSI driver. Sector 500 of a 1000-record file,
// with six neighbours, so seven record reads and a full screen per display.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/bench_host.h"
#include "dialogue/field_editor.h"
#include "sectors/viewer.h"
#include "tests/support/queue_keyboard.h"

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

// Sector n warps to the six sectors after it; ports alternate their directions.
std::string MakeFile() {
  std::string bytes;
  for (int n = 1; n <= 1000; ++n) {
    std::string warps = Slot(n);
    for (int k = 1; k <= 6; ++k) warps += " " + Slot((n + k - 1) % 1000 + 1);
    warps.resize(40, ' ');
    std::string port = "     " + std::string(n % 2 ? "-" : " ") + " 2000 100%   1500  90% - 800  45%";
    port.resize(45, ' ');
    bytes += "  " + warps + port + std::string(60, ' ');
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv,
                         "usage: viewer_bench\n  the sector information viewer on a generated sector file\n"))
    return 0;
  using Clock = std::chrono::steady_clock;
  auto path = std::filesystem::temp_directory_path() / ("viewer-bench-" + std::to_string(::getpid()) + ".ZAX");
  std::ofstream(path, std::ios::binary) << MakeFile();
  dorvane::Platform p;
  auto keyboard = std::make_unique<dorvane::QueueKeyboard>();
  dorvane::QueueKeyboard& keys = *keyboard;
  p.keyboard = std::move(keyboard);
  p.process = std::make_unique<BenchProcess>();
  p.console.keep_transcript(true);  // the bytes each display writes are counted
  dorvane::Session s{p};
  s.EscPrefix = "\x1b[";
  s.TitleBar = std::string(80, ' ');
  s.console_channel = p.channels.free_channel();
  p.channels.attach(s.console_channel, std::make_unique<dorvane::Channel>());

  constexpr int kDisplays = 5000;
  double total_us = 0;
  size_t bytes = 0;
  {
    dorvane::SectorFile file(s, path.string());
    for (int i = 0; i < kDisplays; ++i) {
      p.console.clear_transcript();
      for (const char* key : {"5", "0", "0", "\r"}) keys.push(key);
      auto start = Clock::now();
      dorvane::EditField(s, 24, 27, 4);  // the digits echo, then the Enter
      dorvane::DisplaySector(s, file, s.MatchedText);
      total_us += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      bytes += p.console.transcript().size();
    }
  }
  std::filesystem::remove(path);
  std::printf(
      "viewer: %.1f us from typing 500 and Enter to the complete display (six neighbours, %zu console bytes, mean of %d)\n",
      total_us / kDisplays, bytes / kDisplays, kDisplays);
  return 0;
}
