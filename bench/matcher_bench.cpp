// Throughput of one wait in the prompt matcher while the game sends 1 MB or
// 10 MB, with and without line feeds, before the awaited prompt finally
// arrives. Everything the wait does is counted: chunk reads, the echo through
// the console's ANSI driver, the line cutting and the searches. Linear cost
// shows as the same MB/s for both sizes, a time ratio of about 10.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "dialogue/prompt_matcher.h"
#include "platform/keyboard.h"
#include "startup/session.h"

namespace {

using namespace dorvane;

// The game's side: the prepared bytes, at most `chunk` of them waiting at a time.
class ReplayLink : public ByteLink {
 public:
  ReplayLink(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  size_t waiting() override { return std::min(chunk_, data_.size() - at_); }
  std::string read(size_t n) override {
    std::string out = data_.substr(at_, n);
    at_ += n;
    return out;
  }
  void write(std::string_view) override {}
  int fd() const override { return -1; }

 private:
  std::string data_;
  size_t chunk_, at_ = 0;
};

class NoProcess : public Process {
 public:
  std::string command_tail() const override { return ""; }
  std::string today() const override { return "12-22-2026"; }
  void shell() override {}
};

// Game text without an awaited entry, then the command prompt.
std::string Received(size_t bytes, bool line_feeds) {
  const std::string line = line_feeds ? "\x1b[1;33mWarps to Sector(s) :  2817 - 3420 - 4491\x1b[0m\r\n"
                                      : "\x1b[1;33mWarps to Sector(s) :  2817 - 3420 - 4491\x1b[0m\r";
  std::string s;
  s.reserve(bytes + line.size());
  while (s.size() < bytes) s += line;
  s.resize(bytes);
  return s + "\r\nCommand [TL=00:00:00]:[123] (?=Help)? ";
}

double SecondsForOneWait(const std::string& data, size_t chunk) {
  Platform p;
  p.keyboard = std::make_unique<QueueKeyboard>();
  p.process = std::make_unique<NoProcess>();
  p.console.keep_transcript(false);
  p.idle_hook = [](Platform::WakeOn) { return false; };  // bytes are always waiting: a wait that idles is a fault
  Session s(p);
  s.EscPrefix = "\x1b[";
  s.serial_channel = p.channels.free_channel();
  p.link = &p.channels.attach(s.serial_channel, std::make_unique<ReplayLink>(data, chunk));

  auto start = std::chrono::steady_clock::now();
  int index = WaitFor(s, {"]?", "final offer", "] ?", "anything you can buy", "(?=Help)?", "We're not interested.",
                          "You only have"});
  auto end = std::chrono::steady_clock::now();
  if (index != 5) std::fprintf(stderr, "unexpected match %d\n", index);
  return std::chrono::duration<double>(end - start).count();
}

double Best(const std::string& data, size_t chunk, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, SecondsForOneWait(data, chunk));
  return best;
}

}  // namespace

int main() {
  constexpr double kMB = 1e6;
  std::printf("%-16s %6s %10s %10s %10s %12s\n", "received", "chunk", "1 MB MB/s", "10 MB MB/s", "10 MB s",
              "time ratio");
  double worst = 0, worst_t1 = 0, worst_t10 = 0;  // of the waits without a line feed
  for (bool line_feeds : {false, true}) {
    for (size_t chunk : {size_t{4096}, size_t{64}}) {
      std::string one = Received(1'000'000, line_feeds), ten = Received(10'000'000, line_feeds);
      double t1 = Best(one, chunk, 9), t10 = Best(ten, chunk, 5);
      std::printf("%-16s %6zu %10.1f %10.1f %10.3f %12.2f\n", line_feeds ? "with line feeds" : "no line feeds",
                  chunk, one.size() / kMB / t1, ten.size() / kMB / t10, t10, t10 / t1);
      if (!line_feeds && t10 / t1 > worst) {
        worst = t10 / t1;
        worst_t1 = t1;
        worst_t10 = t10;
      }
    }
  }
  // The figures table's row: the worse of the two chunk sizes.
  bench::Row("Matcher growth, one wait, no line feed", bench::Format("1 MB %.3f s, 10 MB %.3f s", worst_t1, worst_t10),
             "- (linear: 10)", bench::Format("%.2f time ratio", worst), "<= 11", worst <= 11);
  return 0;
}
