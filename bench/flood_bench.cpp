// A line that floods: 25 MB and 100 MB, during a wait without a line feed and
// in terminal mode as escape sequences that never end. Each run is a child
// process of its own, so its peak memory (ru_maxrss) is its own; a child that
// only sets up gives the baseline. The bytes are made as they are read, so
// the flood itself takes no memory. Bounded memory shows as the same peak for
// both sizes; linear cost as a time ratio of about 4.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench/bench_host.h"
#include "dialogue/prompt_matcher.h"
#include "program/run_loop.h"
#include "startup/shared/session.h"
#include "terminal/main_loop.h"
#include "tests/support/queue_keyboard.h"

namespace {

using namespace dorvane;

constexpr size_t kChunk = 4096;

// The opening, then `total` bytes of the pattern in chunks as the line
// delivers them, then the end text.
class FloodLink : public ByteLink {
 public:
  FloodLink(const std::string& opening, const std::string& pattern, size_t total, std::string end)
      : left_(total), end_(std::move(end)) {
    chunk_ = opening;
    while (chunk_.size() < kChunk) chunk_ += pattern;
    chunk_.resize(kChunk);
    rest_ = chunk_.substr(opening.size()) + chunk_.substr(0, opening.size());
    if (opening.empty()) rest_ = chunk_;
  }
  size_t waiting() override { return left_ > 0 ? std::min(left_, kChunk) : end_.size(); }
  std::string read(size_t n) override {
    if (left_ == 0) return std::exchange(end_, std::string());
    left_ -= n;
    std::string out = first_ ? chunk_.substr(0, n) : rest_.substr(0, n);
    first_ = false;
    return out;
  }
  void write(std::string_view) override {}
  int fd() const override { return -1; }
  bool exhausted() const { return left_ == 0 && end_.empty(); }

 private:
  std::string chunk_, rest_;  // the first chunk, and the pattern as it goes on
  bool first_ = true;
  size_t left_;
  std::string end_;
};

class NoProcess : public Process {
 public:
  std::string command_tail() const override { return ""; }
  std::string today() const override { return "12-22-2026"; }
  void shell() override {}
};

struct Program {
  Platform p;
  Session s{p};
  FloodLink* link = nullptr;
  Program(const std::string& opening, const std::string& pattern, size_t total, const std::string& end) {
    p.keyboard = std::make_unique<QueueKeyboard>();
    p.process = std::make_unique<NoProcess>();
    p.idle_hook = [](Platform::WakeOn) { throw std::logic_error("a wait idled"); };  // bytes are always waiting
    s.EscPrefix = "\x1b[";
    s.serial_channel = p.channels.free_channel();
    link = &p.channels.attach(s.serial_channel, std::make_unique<FloodLink>(opening, pattern, total, end));
    p.link = link;
  }
};

struct Scenario {
  const char* name;
  bool wait;  // during a wait, else in terminal mode
  std::string opening, pattern;
};

const Scenario kScenarios[] = {
    {"wait, no line feed", true, "", "\x1b[1;33mWarps to Sector(s) :  2817 - 3420 - 4491\x1b[0m\r"},
    {"terminal, one sequence never ending", false, "\x1b[", "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;"},
    {"terminal, sequences cut by the next", false, "", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;"},
};

bool ScreenShows(const Console& console, const std::string& text) {
  for (int r = 1; r <= kRows; ++r)
    if (console.display().row_text(r).find(text) != std::string::npos) return true;
  return false;
}

// Runs one flood; returns its seconds (negative when it went wrong). No
// scenario: the set-up alone.
double RunFlood(const Scenario* scenario, size_t total) {
  const std::string prompt = "\r\nCommand [TL=00:00:00]:[1] (?=Help)? ";
  if (!scenario) {
    Program program("", "x", 0, prompt);
    return 0;
  }
  Program program(scenario->opening, scenario->pattern, total, prompt);
  auto start = std::chrono::steady_clock::now();
  if (scenario->wait) {
    if (WaitFor(program.s, {"(?=Help)?"}) != 1) return -1;
  } else {
    while (!program.link->exhausted()) MainLoopPass(program.s);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ScreenShows(program.p.console, "(?=Help)?") ? seconds : -1;
}

struct Measured {
  double seconds = -1;
  double peak_mb = 0;
};

Measured InChild(const Scenario* scenario, size_t total) {
  int pipe_fds[2];
  if (pipe(pipe_fds) < 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    double seconds = RunFlood(scenario, total);
    (void)!write(pipe_fds[1], &seconds, sizeof seconds);
    _exit(0);
  }
  close(pipe_fds[1]);
  Measured m;
  if (read(pipe_fds[0], &m.seconds, sizeof m.seconds) != sizeof m.seconds) m.seconds = -1;
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.peak_mb = usage.ru_maxrss / 1024.0;  // kilobytes
  return m;
}

// The best of three children.
Measured Best(const Scenario& scenario, size_t total) {
  Measured best;
  for (int i = 0; i < 3; ++i) {
    Measured m = InChild(&scenario, total);
    if (m.seconds < 0) return m;
    if (best.seconds < 0 || m.seconds < best.seconds) best.seconds = m.seconds;
    best.peak_mb = std::max(best.peak_mb, m.peak_mb);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(
          argc, argv,
          "usage: flood_bench\n  time and peak memory of 25 MB and 100 MB floods, during a wait and in terminal mode\n"))
    return 0;
  const Measured base = InChild(nullptr, 0);
  std::printf("baseline (set-up only): peak %.1f MB\n\n", base.peak_mb);
  std::printf("%-38s %6s %9s %9s %9s %13s\n", "flood", "MB", "seconds", "MB/s", "peak MB", "over base MB");
  bool all_ok = true;
  for (const Scenario& scenario : kScenarios) {
    const Measured small = Best(scenario, 25'000'000), large = Best(scenario, 100'000'000);
    for (auto [mb, m] : {std::pair{25.0, small}, std::pair{100.0, large}})
      std::printf("%-38s %6.0f %9.3f %9.1f %9.1f %13.1f\n", scenario.name, mb, m.seconds, mb / m.seconds, m.peak_mb,
                  m.peak_mb - base.peak_mb);
    const double ratio = large.seconds / small.seconds;
    const double growth = large.peak_mb - small.peak_mb;
    const bool ok = small.seconds > 0 && large.seconds > 0 && ratio <= 5 && growth < 4;
    all_ok = all_ok && ok;
    bench::Row(std::string("Flood, ") + scenario.name,
               bench::Format("100 MB in %.2f s, peak %.1f MB", large.seconds, large.peak_mb), "-",
               bench::Format("time x%.2f, peak %+.1f MB from 25 to 100 MB", ratio, growth), "time <= x5, peak < +4 MB",
               ok);
  }
  return all_ok ? 0 : 1;
}
