// How late what the board sends reaches the user's screen: dorvane straight
// on a pseudo-terminal of its own, whose output this program reads back
// through libvterm, as the user's terminal would show it; picocom beside it
// on the same kind of line. The line gets 1 KB pieces on time at 57.6 KB/s,
// 200 KB/s and 1 MB/s; every line of piece k carries the number k, and a
// piece counts as shown when a screen first holds its number or a later one
// (a fast line scrolls most pieces away before any frame could hold them).
// Per run: p50 and p99 of the delay, frames a second, CPU per MB.
//
//   frame_delay_bench [--bin DIR] [--runs N] [--seconds S] [--rate BYTES_A_SECOND]
//
// Prints one row of the figures table for each rate; the runs of dorvane
// and picocom interleaved.
#include <vterm.h>

#include <cstring>
#include <optional>

#include "bench/peer_runs.h"

namespace {

using bench::Clock;
using bench::Format;
using bench::Program;
using bench::Spread;

constexpr size_t kLinesPerPiece = 13;
constexpr size_t kLineBytes = 80;  // colour, number, text, CR LF
constexpr size_t kPieceBytes = kLinesPerPiece * kLineBytes;

std::string Piece(size_t k) {
  std::string piece;
  for (size_t i = 0; i < kLinesPerPiece; ++i) {
    char head[32];
    std::snprintf(head, sizeof head, "\x1b[0;3%zum@%07zu ", 1 + (k + i) % 7, k);
    std::string line = head;
    while (line.size() < kLineBytes - 2) line += static_cast<char>('a' + (line.size() + k) % 26);
    piece += line + "\r\n";
  }
  return piece;
}

// The user's terminal: what the program writes, drawn into an 80x25 cell
// grid; its answers go back to the program.
class TerminalModel {
 public:
  explicit TerminalModel(int fd) : fd_(fd), vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(
        vt_, [](const char* s, size_t n, void* fd) { (void)!write(*static_cast<int*>(fd), s, n); }, &fd_);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~TerminalModel() { vterm_free(vt_); }
  TerminalModel(const TerminalModel&) = delete;
  TerminalModel& operator=(const TerminalModel&) = delete;

  // Reads what waits; false when nothing did.
  bool take() {
    char buf[65536];
    bool any = false;
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
      vterm_input_write(vt_, buf, static_cast<size_t>(n));
      any = true;
    }
    return any;
  }
  std::string row(int r) const {
    char buf[512];
    const size_t n = vterm_screen_get_text(screen_, buf, sizeof buf, VTermRect{r, r + 1, 0, 80});
    return std::string(buf, n);
  }
  bool shows(const std::string& text) const {
    for (int r = 0; r < 25; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The highest piece number on the screen, or nothing.
  std::optional<size_t> latest_piece() const {
    std::optional<size_t> latest;
    for (int r = 0; r < 25; ++r) {
      const std::string text = row(r);
      for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        if (at + 8 > text.size()) break;
        size_t k = 0;
        bool digits = true;
        for (size_t i = at + 1; i < at + 8; ++i) {
          digits = digits && text[i] >= '0' && text[i] <= '9';
          k = k * 10 + static_cast<size_t>(text[i] - '0');
        }
        if (digits && (!latest || k > *latest)) latest = k;
      }
    }
    return latest;
  }

 private:
  int fd_;
  VTerm* vt_;
  VTermScreen* screen_;
};

struct RunFigures {
  bool done = false;
  double p50_ms = 0, p99_ms = 0, frames_a_second = 0, cpu_per_mb = 0;
};

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

RunFigures Measure(Program program, const std::string& bin, double rate, double seconds) {
  RunFigures figures;
  bench::ScratchDir dir("dorvane-delay");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  bench::Line line;
  bench::OnTerminal t;
  bench::StartOnTerminal(t, dir.path.string(), bench::Command(program, bin, line.slave));
  TerminalModel screen(t.fd);
  const auto ready_by = Clock::now() + std::chrono::seconds(10);
  while (!screen.shows(bench::ReadyText(program))) {
    if (Clock::now() > ready_by) return figures;
    pollfd p{t.fd, POLLIN, 0};
    poll(&p, 1, 50);
    screen.take();
  }

  const size_t pieces = static_cast<size_t>(rate * seconds / static_cast<double>(kPieceBytes));
  std::vector<Clock::time_point> written(pieces);
  std::vector<double> delays;
  size_t sent = 0, shown = 0, frames = 0;
  Clock::time_point last_output{};
  const double cpu0 = bench::CpuSeconds(t.pid);
  const auto t0 = Clock::now();
  auto due = [&](size_t k) {
    return t0 + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(k * kPieceBytes) / rate));
  };
  Clock::time_point give_up = Clock::time_point::max();
  while (shown < pieces && Clock::now() < give_up) {
    auto now = Clock::now();
    while (sent < pieces && due(sent) <= now) {
      const std::string piece = Piece(sent);
      written[sent] = Clock::now();
      bench::WriteAll(line.master, piece.data(), piece.size());
      if (++sent == pieces) give_up = Clock::now() + std::chrono::seconds(5);
    }
    const auto wake = sent < pieces ? due(sent) : Clock::now() + std::chrono::milliseconds(100);
    const auto left = std::max(Clock::duration::zero(), wake - Clock::now());
    const timespec timeout{static_cast<time_t>(left / std::chrono::seconds(1)),
                           static_cast<long>((left % std::chrono::seconds(1)) / std::chrono::nanoseconds(1))};
    pollfd p{t.fd, POLLIN, 0};
    if (ppoll(&p, 1, &timeout, nullptr) <= 0 || !screen.take()) continue;
    now = Clock::now();
    // A frame is what comes after a pause: one write to the terminal may
    // arrive in more than one read.
    if (now - last_output > std::chrono::milliseconds(2)) ++frames;
    last_output = now;
    const std::optional<size_t> latest = screen.latest_piece();
    if (!latest || *latest >= sent) continue;
    for (; shown <= *latest; ++shown)
      delays.push_back(std::chrono::duration<double, std::milli>(now - written[shown]).count());
  }
  if (shown < pieces || delays.empty()) return figures;
  const double mb = static_cast<double>(pieces * kPieceBytes) / bench::kMB;
  figures.done = true;
  figures.p50_ms = Percentile(delays, 0.5);
  figures.p99_ms = Percentile(delays, 0.99);
  figures.frames_a_second = static_cast<double>(frames) / seconds;
  figures.cpu_per_mb = (bench::CpuSeconds(t.pid) - cpu0) / mb;
  return figures;
}

struct Spreads {
  Spread p50, p99, fps, cpu;
  void add(const RunFigures& f) {
    p50.add(f.p50_ms);
    p99.add(f.p99_ms);
    fps.add(f.frames_a_second);
    cpu.add(f.cpu_per_mb);
  }
};

void DelayRow(const std::string& bin, double rate, int runs, double seconds) {
  const std::string what =
      Format("Line to screen delay at %.4g KB/s in 1 KB pieces, read back through libvterm", rate / 1e3) +
      Format(" (%.0f runs of %.0f s)", runs, seconds);
  const std::string target = "p99 <= 20 ms, p50 <= 10 ms";
  Spreads ours, theirs;
  std::vector<bool> each_met;
  const bool have_picocom = bench::Installed("picocom");
  for (int i = 0; i < runs; ++i) {
    // Each first in turn.
    for (int k = 0; k < 2; ++k) {
      const bool dorvane = (i + k) % 2 == 0;
      if (!dorvane && !have_picocom) continue;
      const RunFigures f = Measure(dorvane ? Program::Dorvane : Program::Picocom, bin, rate, seconds);
      if (!f.done) continue;
      if (dorvane) each_met.push_back(f.p99_ms <= 20 && f.p50_ms <= 10);
      (dorvane ? ours : theirs).add(f);
    }
  }
  if (ours.p50.empty()) {
    bench::Row(what, "did not finish", "-", "-", target, false);
    return;
  }
  auto text = [](const Spreads& s) {
    return "p50 " + s.p50.text("%.1f") + " ms, p99 " + s.p99.text("%.1f") + " ms; " + s.fps.text("%.0f") +
           " frames/s; " + s.cpu.text("%.4f") + " cpu s/MB";
  };
  const std::string peer = theirs.p50.empty() ? std::string("picocom not run") : "picocom " + text(theirs);
  const std::string ratio = theirs.p50.empty()
                                ? std::string("-")
                                : Format("p99 %+.1f ms on picocom's", ours.p99.median() - theirs.p99.median());
  bench::JudgedRow(what, text(ours), peer, ratio, target,
                   bench::Verdict(ours.p99.median() <= 20 && ours.p50.median() <= 10, each_met));
}

int Usage(FILE* to, int status) {
  std::fprintf(to,
               "usage: frame_delay_bench [--bin DIR] [--runs N] [--seconds S] [--rate BYTES_A_SECOND]\n"
               "  the delay from the line to the screen of dorvane and picocom, as rows of the figures table;\n"
               "  without --rate at 57.6 KB/s, 200 KB/s and 1 MB/s; 5 runs of 3 s each\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin = bench::OwnBinDir();
  int runs = 5;
  double seconds = 3, rate = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") return Usage(stdout, 0);
    if (i + 1 == argc) return Usage(stderr, 2);
    if (arg == "--bin") {
      bin = argv[++i];
    } else if (arg == "--runs") {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--seconds") {
      seconds = std::max(0.5, std::atof(argv[++i]));
    } else if (arg == "--rate") {
      rate = std::atof(argv[++i]);
    } else {
      return Usage(stderr, 2);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  if (rate > 0) {
    DelayRow(bin, rate, runs, seconds);
  } else {
    for (double r : {57.6e3, 200e3, 1e6}) DelayRow(bin, r, runs, seconds);
  }
  return 0;
}
