// dorvane beside the programs a user would otherwise run, on the same
// machine in the same run, as rows of the figures table:
//  - the console interpreter against libvterm and libtsm on the same bytes
//    (MB/s): the mixed stream, three escape-dense ones, scrolling text and
//    long plain runs;
//  - end to end, the program in a tmux pane watched by a client: a flood,
//    and a board's steady 200 KB/s and 1 MB/s in 1 KB pieces, against cat
//    (and picocom) given the same bytes; CPU of the program plus the tmux
//    server and client, per MB; and a flood of bells;
//  - key echo through tmux, start-up, peak memory and idle CPU against
//    picocom on the same kind of line.
//
//   peers_bench [STREAM_FILE] [--bin DIR] [--only ROWS]
//
// ROWS is one of interpreter, e2e (flood and bells), steady, echo, startup,
// memory, idle. Without a file the stream is the fixed 10 MiB mix of
// ansi_stream.h. A cursor report request inside a given file is taken out
// (its answer would end the end-to-end runs early); everything else is used
// as it is.
#include <algorithm>
#include <cstring>

#include "bench/ansi_stream.h"
#include "bench/peer_runs.h"
#include "platform/console/console.h"

#ifdef DORVANE_HAVE_VTERM
#include <vterm.h>
#endif
#ifdef DORVANE_HAVE_TSM
#include <libtsm.h>
#endif

namespace {

using bench::Clock;
using bench::Command;
using bench::Cost;
using bench::Drain;
using bench::Feeder;
using bench::Format;
using bench::kMB;
using bench::OnTerminal;
using bench::PaneRun;
using bench::Program;
using bench::ReadyText;
using bench::Row;
using bench::Seconds;
using bench::StartOnTerminal;
using bench::Tmux;
using bench::WaitSeen;

constexpr size_t kChunk = 4096;  // what one read of a busy line brings

std::string WithoutCursorReports(const std::string& s) {
  const std::string request = "\x1b[6n";
  std::string out;
  out.reserve(s.size());
  size_t from = 0;
  for (size_t at; (at = s.find(request, from)) != std::string::npos; from = at + request.size())
    out.append(s, from, at - from);
  return out.append(s, from, std::string::npos);
}

// ---- The interpreter against libvterm and libtsm ----

double DorvaneSeconds(const std::string& stream) {
  dorvane::Console console;
  console.on_report([](std::string_view) {});
  auto start = Clock::now();
  for (size_t i = 0; i < stream.size(); i += kChunk) console.write(std::string_view(stream).substr(i, kChunk));
  return Seconds(Clock::now() - start);
}

#ifdef DORVANE_HAVE_VTERM
double VtermSeconds(const std::string& stream) {
  VTerm* vt = vterm_new(dorvane::kRows, dorvane::kColumns);
  vterm_set_utf8(vt, 0);  // bytes, as the game sends them
  vterm_output_set_callback(
      vt, [](const char*, size_t, void*) {}, nullptr);
  VTermScreen* screen = vterm_obtain_screen(vt);  // a cell grid, as dorvane keeps
  vterm_screen_reset(screen, 1);
  auto start = Clock::now();
  for (size_t i = 0; i < stream.size(); i += kChunk)
    vterm_input_write(vt, stream.data() + i, std::min(kChunk, stream.size() - i));
  double s = Seconds(Clock::now() - start);
  vterm_free(vt);
  return s;
}
#endif

#ifdef DORVANE_HAVE_TSM
// libtsm reads UTF-8 only: a code page 437 glyph is a bad byte to it (a
// replacement character) or, with the next, another character.
double TsmSeconds(const std::string& stream) {
  tsm_screen* screen = nullptr;
  tsm_vte* vte = nullptr;
  if (tsm_screen_new(&screen, nullptr, nullptr) < 0) return 0;
  tsm_screen_resize(screen, dorvane::kColumns, dorvane::kRows);
  tsm_screen_set_max_sb(screen, 10000);  // a scrollback as dorvane keeps
  if (tsm_vte_new(
          &vte, screen, [](tsm_vte*, const char*, size_t, void*) {}, nullptr, nullptr, nullptr) < 0) {
    tsm_screen_unref(screen);
    return 0;
  }
  auto start = Clock::now();
  for (size_t i = 0; i < stream.size(); i += kChunk)
    tsm_vte_input(vte, stream.data() + i, std::min(kChunk, stream.size() - i));
  double s = Seconds(Clock::now() - start);
  tsm_vte_unref(vte);
  tsm_screen_unref(screen);
  return s;
}
#endif

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each program's median of 7 runs, the runs interleaved so that a busy
// moment of the machine falls on all of them alike.
void InterpreterRow(const std::string& stream, const std::string& name) {
  constexpr int kRuns = 7;
  std::vector<double> ours, vterm, tsm;
  for (int pass = 0; pass < kRuns; ++pass) {
    ours.push_back(DorvaneSeconds(stream));
#ifdef DORVANE_HAVE_VTERM
    vterm.push_back(VtermSeconds(stream));
#endif
#ifdef DORVANE_HAVE_TSM
    tsm.push_back(TsmSeconds(stream));
#endif
  }
  const double mb = static_cast<double>(stream.size()) / kMB;
  const std::string what = "Console interpreter, " + name + Format(" (%.3g MB, median of %.0f)", mb, kRuns);
  const std::string target = ">= 5x the faster peer";
  const double ours_s = Median(ours);
  std::string peers;
  double best_peer = 0;  // the faster peer's seconds
  const char* best_name = nullptr;
  auto add = [&](const char* who, const std::vector<double>& runs) {
    if (!peers.empty()) peers += "; ";
    if (runs.empty()) {
      peers += std::string(who) + " not built in";
      return;
    }
    const double s = Median(runs);
    peers += who + Format(" %.0f MB/s", mb / s);
    if (!best_name || s < best_peer) best_peer = s, best_name = who;
  };
  add("libvterm", vterm);
  add("libtsm", tsm);
  const std::string rate = Format("%.0f MB/s (%.0f-%.0f)", mb / ours_s,
                                  mb / *std::max_element(ours.begin(), ours.end()),
                                  mb / *std::min_element(ours.begin(), ours.end()));
  if (!best_name) {
    Row(what, rate, peers + " (install libvterm-dev, libtsm-dev)", "-", target, false);
    return;
  }
  const double ratio = best_peer / ours_s;
  Row(what, rate, peers, Format("%.2fx ", ratio) + best_name + "'s rate", target, ratio >= 5);
}

// ---- End to end in tmux ----

std::string Megabytes(double bytes) { return Format("%.3g MB", bytes / kMB); }

// The cheapest of `runs` runs of one program, fed the same bytes each time.
Cost Cheapest(Program program, const std::string& bin, const std::string& bytes, double rate, int runs) {
  Cost best;
  const double mb = static_cast<double>(bytes.size()) / kMB;
  for (int i = 0; i < runs; ++i) {
    PaneRun run(program, bin);
    const Cost cost = run.feed(bytes, rate);
    if (cost.done && (!best.done || cost.per_mb(mb) < best.per_mb(mb))) best = cost;
  }
  return best;
}

std::string CostText(const char* who, const Cost& c, double mb, bool with_rate) {
  std::string text = std::string(who) + " ";
  if (with_rate) text += Format("%.1f MB/s, ", mb / c.seconds);
  return text + Format("%.4f cpu s/MB (%.4f + tmux %.4f)", c.per_mb(mb), c.program_cpu / mb, c.host_cpu / mb);
}

// A row that says so when a program it needs is not installed.
bool Missing(const char* program, const std::string& what, const std::string& target) {
  if (bench::Installed(program)) return false;
  Row(what, "-", std::string(program) + " is not installed", "-", target, false);
  return true;
}
bool TmuxMissing(const std::string& what, const std::string& target) { return Missing("tmux", what, target); }

// The flood: everything as fast as the line takes it. Returns dorvane's cost per MB.
double FloodRow(const std::string& stream, const std::string& name, const std::string& bin) {
  const std::string what = "End to end in tmux, flood of " + name + " (" + Megabytes(stream.size()) + ", best of 3)";
  const std::string target = "<= 2x cat's cost";
  if (TmuxMissing(what, target)) return 0;
  const double mb = static_cast<double>(stream.size()) / kMB;
  const Cost ours = Cheapest(Program::Dorvane, bin, stream, 0, 3), cat = Cheapest(Program::Cat, bin, stream, 0, 3);
  if (!ours.done || !cat.done) {
    Row(what, ours.done ? "done" : "no cursor report came back", cat.done ? "done" : "cat: no cursor report", "-",
        target, false);
    return 0;
  }
  const double ratio = ours.per_mb(mb) / cat.per_mb(mb);
  Row(what, CostText("dorvane", ours, mb, true), CostText("cat", cat, mb, true), Format("%.2fx cat's cost", ratio),
      target, ratio <= 2);
  return ours.per_mb(mb);
}

// A board sending at a steady rate in 1 KB pieces, for 4 seconds.
void SteadyRow(const std::string& stream, const std::string& name, const std::string& bin, double rate,
               double target_ratio) {
  std::string bytes = stream.substr(0, static_cast<size_t>(rate * 4));
  const double mb = static_cast<double>(bytes.size()) / kMB;
  const std::string what = "End to end in tmux, " + name + Format(" at %.0f KB/s in 1 KB pieces", rate / 1e3) + " (" +
                           Megabytes(bytes.size()) + ", best of 5)";
  const std::string target = Format("<= %.1fx cat's cost", target_ratio);
  if (TmuxMissing(what, target)) return;
  // Five runs each: a 4 s run is short beside the machine's own ups and downs.
  const Cost ours = Cheapest(Program::Dorvane, bin, bytes, rate, 5), cat = Cheapest(Program::Cat, bin, bytes, rate, 5);
  const bool have_picocom = bench::Installed("picocom");
  const Cost picocom = have_picocom ? Cheapest(Program::Picocom, bin, bytes, rate, 5) : Cost{};
  if (!ours.done || !cat.done) {
    Row(what, ours.done ? "done" : "did not finish", cat.done ? "done" : "cat did not finish", "-", target, false);
    return;
  }
  std::string peers = CostText("cat", cat, mb, false) + "; ";
  peers += picocom.done ? CostText("picocom", picocom, mb, false) : std::string("picocom not run");
  const double ratio = ours.per_mb(mb) / cat.per_mb(mb);
  std::string ratios = Format("%.2fx cat's cost", ratio);
  if (picocom.done) ratios += Format(", %.2fx picocom's", ours.per_mb(mb) / picocom.per_mb(mb));
  Row(what, CostText("dorvane", ours, mb, false), peers, ratios, target, ratio <= target_ratio);
}

// 10 MB of BEL: rung at most once a frame, it costs no more than text.
void BellRow(const std::string& bin, double text_cost_per_mb) {
  const std::string bells(10u << 20, '\a');
  const double mb = static_cast<double>(bells.size()) / kMB;
  const std::string what = "Bell flood in tmux (" + Megabytes(bells.size()) + " of BEL, best of 3)";
  const std::string target = "<= 1x the text flood's cost";
  if (TmuxMissing(what, target)) return;
  const Cost ours = Cheapest(Program::Dorvane, bin, bells, 0, 3), cat = Cheapest(Program::Cat, bin, bells, 0, 3);
  if (!ours.done || text_cost_per_mb <= 0) {
    Row(what, ours.done ? "done" : "no cursor report came back", "-", "-", target, false);
    return;
  }
  const double ratio = ours.per_mb(mb) / text_cost_per_mb;
  Row(what, CostText("dorvane", ours, mb, true),
      cat.done ? CostText("cat", cat, mb, true) : std::string("cat did not finish"),
      Format("%.2fx dorvane's text flood cost per MB", ratio), target, ratio <= 1);
}

// A key typed into the tmux client, through the program to the line, echoed
// by the board and drawn back in the client: what the user waits for.
std::vector<double> EchoMs(Program program, const std::string& bin, int keys) {
  std::vector<double> ms;
  PaneRun run(program, bin);
  if (!run.started()) return ms;
  Tmux& tmux = run.tmux();
  const int line = run.line()->master;
  for (int i = -10; i < keys; ++i) {  // the first ten warm up
    const char key = static_cast<char>('a' + (i + 10) % 26);
    std::string junk;
    Drain(line, junk, 0);
    tmux.drain_client();
    const auto t0 = Clock::now();
    (void)!write(tmux.client_fd(), &key, 1);
    std::string from_program, drawn;
    bench::ShownText shown;
    bool echoed = false;
    while (Clock::now() - t0 < std::chrono::seconds(2)) {
      pollfd fds[2] = {{line, POLLIN, 0}, {tmux.client_fd(), POLLIN, 0}};
      poll(fds, 2, 100);
      if (!echoed) {
        Drain(line, from_program, 0);
        if (from_program.find(key) != std::string::npos) {
          (void)!write(line, &key, 1);
          echoed = true;
        }
      }
      drawn.clear();
      tmux.drain_client(&drawn);
      if (echoed) shown.add(drawn);
      if (echoed && shown.has(key)) {
        if (i >= 0) ms.push_back(Seconds(Clock::now() - t0) * 1000);
        break;
      }
    }
  }
  return ms;
}

void EchoRow(const std::string& bin) {
  const std::string what = "Key echo through tmux: key typed to its echo drawn (60 keys)";
  const std::string target = "median <= picocom's + 0.5 ms";
  if (TmuxMissing(what, target)) return;
  if (Missing("picocom", what, target)) return;
  std::vector<double> ours = EchoMs(Program::Dorvane, bin, 60), theirs = EchoMs(Program::Picocom, bin, 60);
  if (ours.size() < 30 || theirs.size() < 30) {
    Row(what, Format("%.0f echoes", static_cast<double>(ours.size())),
        Format("picocom %.0f echoes", static_cast<double>(theirs.size())), "-", target, false);
    return;
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  auto at = [](const std::vector<double>& v, double q) { return v[static_cast<size_t>(q * (v.size() - 1))]; };
  Row(what, Format("median %.2f ms, p99 %.2f ms", at(ours, 0.5), at(ours, 0.99)),
      Format("picocom median %.2f ms, p99 %.2f ms", at(theirs, 0.5), at(theirs, 0.99)),
      Format("%+.2f ms median", at(ours, 0.5) - at(theirs, 0.5)), target, at(ours, 0.5) <= at(theirs, 0.5) + 0.5);
}

// ---- Straight on a terminal: start-up, memory, idle ----

// From fork to the screen that says the program is ready: dorvane's main
// screen, picocom's "Terminal ready" (the last line of its banner, written
// once the port is open and the terminal taken). A bare program that writes
// one line is timed beside them: the start every program pays.
void StartUpRow(const std::string& bin) {
  const std::string what = "Start-up to the main screen (median of 41 each)";
  const std::string target = "<= picocom's";
  if (Missing("picocom", what, target)) return;
  bench::ScratchDir dir("dorvane-start");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  enum { kDorvane, kPicocom, kBare, kKinds };
  auto command = [&](int kind, const std::string& line) {
    if (kind == kDorvane) return Command(Program::Dorvane, bin, line);
    if (kind == kPicocom) return Command(Program::Picocom, bin, line);
    return std::vector<std::string>{bin + "/bare_start"};
  };
  // Interleaved, each first in turn (the first of a run starts slower); the
  // median, as a start on a busy machine is now and then delayed by far more
  // than the difference measured.
  std::vector<double> ms[kKinds];
  for (int i = 0; i < 41; ++i) {
    for (int k = 0; k < kKinds; ++k) {
      const int kind = (i + k) % kKinds;
      bench::Line line;
      OnTerminal t;
      StartOnTerminal(t, dir.path.string(), command(kind, line.slave));
      // The bare start writes picocom's ready line.
      const char* ready = ReadyText(kind == kDorvane ? Program::Dorvane : Program::Picocom);
      if (auto seconds = WaitSeen(t, ready, 10)) ms[kind].push_back(*seconds * 1000);
      // At once: picocom takes some 0.4 s to end on SIGTERM, and whatever
      // started after that wait measured slower.
      kill(t.pid, SIGKILL);
    }
  }
  if (ms[kDorvane].size() < 21 || ms[kPicocom].size() < 21) {
    Row(what, ms[kDorvane].size() < 21 ? "did not start" : "-",
        ms[kPicocom].size() < 21 ? "picocom did not start" : "-", "-", target, false);
    return;
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  const double a = median(ms[kDorvane]), b = median(ms[kPicocom]);
  std::string peer = Format("picocom %.2f ms (best %.2f) to \"Terminal ready\"", b, best(ms[kPicocom]));
  std::string ratio = Format("%.2fx picocom's", a / b);
  if (ms[kBare].size() >= 21) {
    const double bare = median(ms[kBare]);
    peer += Format("; a bare start %.2f ms", bare);
    ratio += Format("; above a bare start %.2f ms against %.2f ms", a - bare, b - bare);
  }
  Row(what, Format("%.2f ms (best %.2f)", a, best(ms[kDorvane])), peer, ratio, target, a <= b);
}

// Writes the stream to the line and waits until the terminal has been quiet
// for half a second: everything read and shown.
void FeedAndSettle(OnTerminal& t, int line, const std::string& stream) {
  Feeder feeder(stream);
  feeder.start();
  auto quiet_since = Clock::now();
  while (Clock::now() - quiet_since < std::chrono::milliseconds(500)) {
    const bool more = feeder.pump(line) >= 0;
    pollfd fds[2] = {{t.fd, POLLIN, 0}, {line, static_cast<short>(more ? POLLOUT : 0), 0}};
    poll(fds, 2, 50);
    t.drain();
    if (!t.seen.empty() || more) quiet_since = Clock::now();
    t.seen.clear();
  }
}

// Peak resident memory (VmHWM) once started, after the stream from the line
// and after it once more: what the program keeps (the scrollback history
// included) is bounded when the second adds nothing.
void MemoryRow(const std::string& stream, const std::string& bin) {
  const std::string what = "Peak memory, idle, after " + Megabytes(stream.size()) +
                           " from the line and after as much again";
  const std::string target = "bounded: the second adds <= 64 kB";
  if (Missing("picocom", what, target)) return;
  bench::ScratchDir dir("dorvane-memory");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  long kb[2][3] = {};
  for (Program program : {Program::Dorvane, Program::Picocom}) {
    long* peak = kb[program == Program::Dorvane ? 0 : 1];
    bench::Line line;
    OnTerminal t;
    StartOnTerminal(t, dir.path.string(), Command(program, bin, line.slave));
    if (!WaitSeen(t, ReadyText(program), 10)) continue;
    WaitSeen(t, "\x01never", 1);  // settled
    peak[0] = bench::StatusKb(t.pid, "VmHWM");
    for (int i = 1; i <= 2; ++i) {
      FeedAndSettle(t, line.master, stream);
      peak[i] = bench::StatusKb(t.pid, "VmHWM");
    }
  }
  if (!kb[0][0] || !kb[1][0]) {
    Row(what, kb[0][0] ? "-" : "did not start", kb[1][0] ? "-" : "picocom did not start", "-", target, false);
    return;
  }
  auto text = [](const long* peak) { return Format("%.0f / %.0f / %.0f kB", peak[0], peak[1], peak[2]); };
  Row(what, text(kb[0]), "picocom " + text(kb[1]),
      Format("+%.0f kB, then +%.0f kB", kb[0][1] - kb[0][0], kb[0][2] - kb[0][1]), target, kb[0][2] - kb[0][1] <= 64);
}

// ---- Idle against picocom ----

void IdleRow(const std::string& bin) {
  const std::string what = "Idle CPU over 10 silent s, line a pseudo-terminal";
  if (Missing("picocom", what, "<= picocom")) return;
  bench::ScratchDir dir("dorvane-idle");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  bench::Line ours_line, their_line;
  OnTerminal ours, theirs;
  StartOnTerminal(ours, dir.path.string(), Command(Program::Dorvane, bin, ours_line.slave));
  StartOnTerminal(theirs, dir.path.string(), Command(Program::Picocom, bin, their_line.slave));
  if (!WaitSeen(ours, ReadyText(Program::Dorvane), 10) || !WaitSeen(theirs, ReadyText(Program::Picocom), 10)) {
    Row(what, ours.seen.find("PRESS") == std::string::npos ? "did not start" : "-", "picocom did not start", "-",
        "<= picocom", false);
    return;
  }
  auto watch = [&](int seconds) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      pollfd fds[2] = {{ours.fd, POLLIN, 0}, {theirs.fd, POLLIN, 0}};
      poll(fds, 2, 200);
      ours.drain();
      theirs.drain();
    }
  };
  watch(1);  // start-up done
  // Both over the same 10 s, side by side.
  const double a0 = bench::CpuSeconds(ours.pid), b0 = bench::CpuSeconds(theirs.pid);
  watch(10);
  const double a = bench::CpuSeconds(ours.pid) - a0, b = bench::CpuSeconds(theirs.pid) - b0;
  Row(what, Format("%.6f s", a), Format("picocom %.6f s", b),
      b > 0 ? Format("%.2fx picocom's", a / b) : std::string(a > 0 ? "picocom used none" : "both none"), "<= picocom",
      a <= b || a < 1e-4);
}

}  // namespace

constexpr const char* kRows[] = {"interpreter", "e2e", "steady", "echo", "startup", "memory", "idle"};

int Usage(const char* why) {
  std::fprintf(stderr, "peers_bench: %s\nusage: peers_bench [STREAM_FILE] [--bin DIR] [--only ROWS]\nROWS: ", why);
  for (const char* r : kRows) std::fprintf(stderr, "%s ", r);
  std::fprintf(stderr, "\n");
  return 2;
}

int main(int argc, char** argv) {
  std::string file, bin = bench::OwnBinDir(), only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bin" || arg == "--only") {
      if (i + 1 == argc) return Usage((arg + " needs a value").c_str());
      (arg == "--bin" ? bin : only) = argv[++i];
    } else if (arg.starts_with("-") || !file.empty()) {
      return Usage(("unexpected argument " + arg).c_str());
    } else {
      file = arg;
    }
  }
  if (!only.empty() && std::none_of(std::begin(kRows), std::end(kRows), [&](const char* r) { return only == r; }))
    return Usage(("--only does not take " + only).c_str());
  auto wanted = [&](const char* rows) { return only.empty() || only == rows; };
  std::string stream, name;
  if (file.empty()) {
    stream = bench::AnsiStream::Make(10u << 20);
    name = "mixed colour ANSI screens";
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "peers_bench: cannot read %s\n", file.c_str());
      return 2;
    }
    stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stream = WithoutCursorReports(stream);
    name = std::filesystem::path(file).filename().string();
    if (stream.empty()) {
      std::fprintf(stderr, "peers_bench: %s is empty\n", file.c_str());
      return 2;
    }
  }
  if (wanted("interpreter")) {
    InterpreterRow(stream, name);
    if (file.empty()) {
      InterpreterRow(bench::AnsiStream::PerCharacter(10u << 20), "a cursor move and a colour before every character");
      InterpreterRow(bench::AnsiStream::Art(10u << 20), "code page 437 art, a colour every 1 to 3 glyphs");
      InterpreterRow(bench::AnsiStream::DenseMix(10u << 20), "escape-dense mix");
      InterpreterRow(bench::AnsiStream::Scrolling(10u << 20), "listings scrolling from row 25");
      InterpreterRow(bench::AnsiStream::PlainRuns(10u << 20), "long runs of plain text, wrapping");
    }
  }
  if (wanted("e2e")) {
    const double text_cost = FloodRow(stream, name, bin);
    BellRow(bin, text_cost);
  }
  if (wanted("steady")) {
    SteadyRow(stream, name, bin, 200e3, 1.0);
    SteadyRow(stream, name, bin, 1e6, 0.5);
  }
  if (wanted("echo")) EchoRow(bin);
  if (wanted("startup")) StartUpRow(bin);
  if (wanted("memory")) MemoryRow(stream, bin);
  if (wanted("idle")) IdleRow(bin);
  return 0;
}
