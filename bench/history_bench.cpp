// What keeping the history costs the console: the ANSI driver and display
// on the benchmark streams with the history off and on. Prints MB/s for
// each, the rate lost, and the figures table's rows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/ansi_stream.h"
#include "bench/bench_host.h"
#include "platform/console/ansi_interpreter.h"
#include "platform/console/display.h"
#include "platform/console/screen_history.h"

namespace {

// Plain lines, every one of them scrolling a row into the history: the
// history's worst case.
std::string Listing(size_t at_least) {
  std::string s;
  for (int i = 0; s.size() < at_least; ++i)
    s += "\x1b[0;36mWarps to Sector(s) \x1b[1;33m:  " + std::to_string(i % 1000) + " - " + std::to_string(i % 777) +
         "\r\n";
  return s;
}

double MegabytesPerSecond(const std::string& stream, bool history) {
  double best = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    dorvane::ScreenHistory kept;
    dorvane::VirtualDisplay display;
    if (history) dorvane::display::KeepHistoryIn(display, &kept);
    dorvane::AnsiInterpreter driver(display);
    driver.report = [](std::string_view) {};
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < stream.size(); i += 1024) driver.write(std::string_view(stream).substr(i, 1024));
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return static_cast<double>(stream.size()) / (1024.0 * 1024.0) / best;
}

}  // namespace

int main() {
  const struct {
    const char* name;
    std::string bytes;
  } streams[] = {{"colour ANSI screens", bench::AnsiStream::Make(8u << 20)}, {"scrolling listing", Listing(8u << 20)}};
  for (const auto& stream : streams) {
    const double off = MegabytesPerSecond(stream.bytes, false);
    const double on = MegabytesPerSecond(stream.bytes, true);
    const double mb = static_cast<double>(stream.bytes.size()) / (1024.0 * 1024.0);
    std::printf("history: %-20s %7.1f MB/s without, %7.1f MB/s with, %+.1f%% (best of 5 passes of %.0f MB)\n",
                stream.name, off, on, (on / off - 1.0) * 100.0, mb);
    bench::Row(std::string("Console interpreter with the history, ") + stream.name, bench::Format("%.0f MB/s", on),
               bench::Format("without it %.0f MB/s", off), bench::Format("%.2fx the rate without", on / off), ">= 0.9x",
               on / off >= 0.9);
  }
  return 0;
}
