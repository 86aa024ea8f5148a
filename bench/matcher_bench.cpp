// Throughput of one wait in the prompt matcher while the game sends 1 MB or
// 10 MB, with and without line feeds, before the awaited prompt finally
// arrives. Everything the wait does is counted: chunk reads, the echo through
// the console's ANSI driver, the line cutting and the searches. Linear cost
// shows as the same MB/s for both sizes, a time ratio of about 10. Both
// times come from the same wait (the first MB of 10, and all 10), best of 9
// waits each: one run's conditions for both sides of the ratio. The bytes are
// made as they are read, so nothing beside the wait's own state is touched.
// The row gives the median of 9 waits, with the least and the most.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "dialogue/prompt_matcher.h"
#include "startup/shared/session.h"
#include "tests/support/queue_keyboard.h"

namespace {

using namespace dorvane;

using Clock = std::chrono::steady_clock;

// The game's side: `size` bytes of one line over and over, then the end
// text; at most `chunk` of them waiting at a time. Notes when the first
// `mark` bytes have been read.
class StreamedLink : public ByteLink {
 public:
  StreamedLink(std::string line, size_t size, std::string end, size_t chunk, size_t mark, Clock::time_point& marked)
      : line_(std::move(line)), end_(std::move(end)), size_(size), chunk_(chunk), mark_(mark), marked_(marked) {}
  size_t waiting() override { return std::min(chunk_, size_ + end_.size() - at_); }
  std::string read(size_t n) override {
    std::string out;
    out.reserve(n);
    while (out.size() < n) {
      if (at_ < size_) {
        const size_t from = at_ % line_.size();
        const size_t take = std::min({n - out.size(), size_ - at_, line_.size() - from});
        out.append(line_, from, take);
        at_ += take;
      } else {
        const size_t take = std::min(n - out.size(), end_.size() - (at_ - size_));
        out.append(end_, at_ - size_, take);
        at_ += take;
      }
    }
    if (at_ >= mark_ && at_ - n < mark_) marked_ = Clock::now();
    return out;
  }
  void write(std::string_view) override {}
  int fd() const override { return -1; }

 private:
  std::string line_, end_;
  size_t size_, chunk_, mark_, at_ = 0;
  Clock::time_point& marked_;
};

class NoProcess : public Process {
 public:
  std::string command_tail() const override { return ""; }
  std::string today() const override { return "12-22-2026"; }
  void shell() override {}
};

constexpr size_t kOne = 1'000'000, kTen = 10'000'000;

struct Times {
  double one = 1e9, ten = 1e9;  // to the first MB, to all 10
};

// One wait while the game sends 10 MB without an awaited entry, then the
// command prompt.
Times OneWait(bool line_feeds, size_t chunk) {
  Platform p;
  p.keyboard = std::make_unique<QueueKeyboard>();
  p.process = std::make_unique<NoProcess>();
  p.idle_hook = [](Platform::WakeOn) {
    throw std::logic_error("a wait idled");
  };  // bytes are always waiting: a wait that idles is a fault
  Session s(p);
  s.EscPrefix = "\x1b[";
  s.serial_channel = p.channels.free_channel();
  const std::string line = line_feeds ? "\x1b[1;33mWarps to Sector(s) :  2817 - 3420 - 4491\x1b[0m\r\n"
                                      : "\x1b[1;33mWarps to Sector(s) :  2817 - 3420 - 4491\x1b[0m\r";
  Clock::time_point marked;
  p.link = &p.channels.attach(
      s.serial_channel,
      std::make_unique<StreamedLink>(line, kTen, "\r\nCommand [TL=00:00:00]:[123] (?=Help)? ", chunk, kOne, marked));

  auto start = Clock::now();
  int index = WaitFor(
      s, {"]?", "final offer", "] ?", "anything you can buy", "(?=Help)?", "We're not interested.", "You only have"});
  auto end = Clock::now();
  if (index != 5) std::fprintf(stderr, "unexpected match %d\n", index);
  return {bench::Seconds(marked - start), bench::Seconds(end - start)};
}

// Several waits: the time to 1 MB, to 10 MB and their ratio, each wait's own.
struct Waits {
  bench::Spread one, ten, ratio;
};

Waits Repeated(bool line_feeds, size_t chunk, int runs) {
  Waits waits;
  for (int i = 0; i < runs; ++i) {
    const Times t = OneWait(line_feeds, chunk);
    waits.one.add(t.one);
    waits.ten.add(t.ten);
    waits.ratio.add(t.ten / t.one);
  }
  return waits;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(
          argc, argv,
          "usage: matcher_bench\n  one prompt matcher wait while 1 MB and 10 MB arrive, as a row of the figures table\n"))
    return 0;
  constexpr double kMB = 1e6;
  std::printf("%-16s %6s %10s %10s %10s %12s\n", "received", "chunk", "1 MB MB/s", "10 MB MB/s", "10 MB s",
              "time ratio");
  Waits worst;  // of the waits without a line feed, by the median ratio
  for (bool line_feeds : {false, true}) {
    for (size_t chunk : {size_t{4096}, size_t{64}}) {
      const Waits waits = Repeated(line_feeds, chunk, 9);
      const double t1 = waits.one.median(), t10 = waits.ten.median();
      std::printf("%-16s %6zu %10.1f %10.1f %10.3f %12.2f\n", line_feeds ? "with line feeds" : "no line feeds", chunk,
                  kOne / kMB / t1, kTen / kMB / t10, t10, waits.ratio.median());
      if (!line_feeds && (worst.ratio.empty() || waits.ratio.median() > worst.ratio.median())) worst = waits;
    }
  }
  // The figures table's row: the worse of the two chunk sizes.
  std::vector<bool> each_met;
  for (double r : worst.ratio.runs) each_met.push_back(r <= 11);
  bench::JudgedRow("Matcher growth, one wait, no line feed (9 waits)",
                   "1 MB " + worst.one.text("%.3f") + " s, 10 MB " + worst.ten.text("%.3f") + " s", "- (linear: 10)",
                   worst.ratio.text("%.2f") + " time ratio", "<= 11",
                   bench::Verdict(worst.ratio.median() <= 11, each_met));
  return 0;
}
