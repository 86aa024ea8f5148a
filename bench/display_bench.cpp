// Throughput of the ANSI driver and the virtual display on a mixed stream
// of colour ANSI screens and plain scrolling text.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "bench/bench_host.h"
#include "platform/console/console.h"

namespace {

std::string Stream(size_t at_least) {
  std::mt19937 rng(437);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string esc = "\x1b[";
  std::string s;
  while (s.size() < at_least) {
    // A colour screen: clear, a boxed panel, coloured fields placed by row and column.
    s += esc + "0m" + esc + "2J" + esc + "1;37;44m\xdd" + std::string(78, ' ') + esc + "1;30;44m\xde";
    s += esc + "0;36m" + esc + "3;1H\xc9" + std::string(78, '\xcd') + "\xbb";
    for (int r = 4; r < 20; ++r) {
      s += esc + std::to_string(r) + ";1H\xba" + esc + std::to_string(30 + pick(8)) + "m";
      s += "Sector " + std::to_string(pick(5000)) + " ";
      s += esc + "1;" + std::to_string(30 + pick(8)) + ";" + std::to_string(40 + pick(8)) + "m";
      s += "Fuel Ore " + std::to_string(pick(3000)) + "  Organics " + std::to_string(pick(3000));
      s += esc + "0m" + esc + "K" + esc + std::to_string(r) + ";80H\xba";
    }
    s += esc + "20;1H\xc8" + std::string(78, '\xcd') + "\xbc" + esc + "s" + esc + "6n" + esc + "u";
    // Then plain text that scrolls, as the game's listings do.
    for (int line = 0; line < 40; ++line) {
      s += "Warps to Sector(s) :  " + std::to_string(pick(5000)) + " - " + std::to_string(pick(5000)) + " - " +
           std::to_string(pick(5000)) + "\r\n";
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(
          argc, argv,
          "usage: display_bench\n  the console interpreter on 4 MiB of colour ANSI text in the chunk sizes a serial link delivers\n"))
    return 0;
  const std::string stream = Stream(4u << 20);
  double best = 1e30;
  uint64_t check = 0;
  for (int pass = 0; pass < 5; ++pass) {
    dorvane::Console console;
    console.on_report([](std::string_view) {});
    const auto start = std::chrono::steady_clock::now();
    // In the chunk sizes a serial link delivers.
    for (size_t i = 0; i < stream.size(); i += 1024) console.write(std::string_view(stream).substr(i, 1024));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    check += static_cast<uint64_t>(console.screen_char(25, 1)) + console.display().generation;
  }
  const double mb = static_cast<double>(stream.size()) / (1024.0 * 1024.0);
  std::printf("display: %.1f MB/s (%.1f MB mixed ANSI stream, best of 5 passes; check %llu)\n", mb / best, mb,
              static_cast<unsigned long long>(check));
  return 0;
}
