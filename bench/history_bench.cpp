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

// Seconds for one pass over the stream.
double PassSeconds(const std::string& stream, bool history) {
  dorvane::ScreenHistory kept;
  dorvane::VirtualDisplay display;
  if (history) dorvane::display::KeepHistoryIn(display, &kept);
  dorvane::AnsiInterpreter driver(display);
  driver.report = [](std::string_view) {};
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < stream.size(); i += 1024) driver.write(std::string_view(stream).substr(i, 1024));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv,
                         "usage: history_bench\n  the console interpreter with and without the scrollback history, "
                         "as rows of the figures table\n"))
    return 0;
  const struct {
    const char* name;
    std::string bytes;
  } streams[] = {{"colour ANSI screens", bench::AnsiStream::Make(8u << 20)}, {"scrolling listing", Listing(8u << 20)}};
  constexpr int kPasses = 5;
  for (const auto& stream : streams) {
    const double mb = static_cast<double>(stream.bytes.size()) / (1024.0 * 1024.0);
    bench::Spread off, on, ratio;
    std::vector<bool> each_met;
    for (int pass = 0; pass < kPasses; ++pass) {  // interleaved
      off.add(mb / PassSeconds(stream.bytes, false));
      on.add(mb / PassSeconds(stream.bytes, true));
      ratio.add(on.runs.back() / off.runs.back());
      each_met.push_back(ratio.runs.back() >= 0.9);
    }
    std::printf("history: %-20s %7.1f MB/s without, %7.1f MB/s with, %+.1f%% (median of %d passes of %.0f MB)\n",
                stream.name, off.median(), on.median(), (ratio.median() - 1.0) * 100.0, kPasses, mb);
    bench::JudgedRow(
        std::string("Console interpreter with the history, ") + stream.name + bench::Format(" (%.0f passes)", kPasses),
        on.text("%.0f") + " MB/s", "without it " + off.text("%.0f") + " MB/s",
        ratio.text("%.2f") + "x the rate without", ">= 0.9x", bench::Verdict(ratio.median() >= 0.9, each_met));
  }
  return 0;
}
