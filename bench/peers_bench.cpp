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
// ROWS is one of interpreter, e2e (flood and bells), steady (the modem rate
// included), echo, startup, memory, idle. Every row runs each side at least
// five times, interleaved, and judges the median. Without a file the stream is the fixed 10 MiB mix of
// ansi_stream.h. A cursor report request inside a given file is taken out
// (its answer would end the end-to-end runs early); everything else is used
// as it is.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "bench/ansi_stream.h"
#include "bench/peer_runs.h"
#include "platform/base/glyphs.h"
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
using bench::JudgedRow;
using bench::kMB;
using bench::OnTerminal;
using bench::PaneRun;
using bench::Program;
using bench::ReadyText;
using bench::Row;
using bench::Seconds;
using bench::Spread;
using bench::StartOnTerminal;
using bench::Tmux;
using bench::WaitSeen;

constexpr size_t kChunk = 4096;  // what one read of a busy line brings
constexpr int kRuns = 5;         // of every figure, interleaved with its peer's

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

// Each program's median of 7 runs, the runs interleaved so that a busy
// moment of the machine falls on all of them alike.
void InterpreterRow(const std::string& stream, const std::string& name) {
  constexpr int kRuns = 7;
  const double mb = static_cast<double>(stream.size()) / kMB;
  Spread ours, vterm, tsm;
  std::vector<bool> each_met;
  for (int pass = 0; pass < kRuns; ++pass) {  // interleaved
    ours.add(mb / DorvaneSeconds(stream));
    double faster = 0;  // the faster peer's rate in this pass
#ifdef DORVANE_HAVE_VTERM
    vterm.add(mb / VtermSeconds(stream));
    faster = std::max(faster, vterm.runs.back());
#endif
#ifdef DORVANE_HAVE_TSM
    tsm.add(mb / TsmSeconds(stream));
    faster = std::max(faster, tsm.runs.back());
#endif
    if (faster > 0) each_met.push_back(ours.runs.back() / faster >= 5);
  }
  const std::string what = "Console interpreter, " + name + Format(" (%.3g MB, %.0f runs)", mb, kRuns);
  const std::string target = ">= 5x the faster peer";
  std::string peers;
  double best_peer = 0;  // the faster peer's median rate
  const char* best_name = nullptr;
  auto add = [&](const char* who, const Spread& runs) {
    if (!peers.empty()) peers += "; ";
    if (runs.empty()) {
      peers += std::string(who) + " not built in";
      return;
    }
    peers += std::string(who) + " " + runs.text("%.0f") + " MB/s";
    if (!best_name || runs.median() > best_peer) best_peer = runs.median(), best_name = who;
  };
  add("libvterm", vterm);
  add("libtsm", tsm);
  if (!best_name) {
    Row(what, ours.text("%.0f") + " MB/s", peers + " (install libvterm-dev, libtsm-dev)", "-", target, false);
    return;
  }
  const double ratio = ours.median() / best_peer;
  JudgedRow(what, ours.text("%.0f") + " MB/s", peers, Format("%.2fx ", ratio) + best_name + "'s rate", target,
            bench::Verdict(ratio >= 5, each_met));
}

// ---- End to end in tmux ----

std::string Megabytes(double bytes) { return Format("%.3g MB", bytes / kMB); }

// The runs of one program that finished, each fed the same bytes.
struct Costs {
  std::vector<Cost> runs;
  double mb = 0;
  bool done() const { return runs.size() * 2 > static_cast<size_t>(kRuns); }  // most of them
  Spread per_mb() const {
    Spread s;
    for (const Cost& c : runs) s.add(c.per_mb(mb));
    return s;
  }
  // The run of median cost: its split between the program and tmux.
  Cost median_run() const {
    std::vector<Cost> v = runs;
    std::sort(v.begin(), v.end(), [&](const Cost& a, const Cost& b) { return a.per_mb(mb) < b.per_mb(mb); });
    return v[v.size() / 2];
  }
};

// kRuns runs of each program, interleaved, each first in turn.
std::vector<Costs> RunEach(const std::vector<Program>& programs, const std::string& bin,
                           const std::vector<std::string>& bytes, double rate) {
  std::vector<Costs> costs(programs.size());
  for (size_t p = 0; p < programs.size(); ++p) costs[p].mb = static_cast<double>(bytes[p].size()) / kMB;
  for (int i = 0; i < kRuns; ++i) {
    for (size_t k = 0; k < programs.size(); ++k) {
      const size_t p = (static_cast<size_t>(i) + k) % programs.size();
      PaneRun run(programs[p], bin);
      const Cost cost = run.feed(bytes[p], rate);
      if (cost.done) costs[p].runs.push_back(cost);
    }
  }
  return costs;
}

std::string CostText(const char* who, const Costs& c, bool with_rate) {
  const Cost m = c.median_run();
  std::string text = std::string(who) + " ";
  if (with_rate) text += Format("%.1f MB/s, ", c.mb / m.seconds);
  return text + c.per_mb().text("%.4f") +
         Format(" cpu s/MB (median run %.4f + tmux %.4f)", m.program_cpu / c.mb, m.host_cpu / c.mb);
}

// Whether each pair of runs (ours, theirs) met ratio <= target.
std::vector<bool> EachAtMost(const Costs& ours, const Costs& theirs, double target) {
  std::vector<bool> met;
  for (size_t i = 0; i < std::min(ours.runs.size(), theirs.runs.size()); ++i)
    met.push_back(ours.runs[i].per_mb(ours.mb) <= target * theirs.runs[i].per_mb(theirs.mb));
  return met;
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
  const std::string what = "End to end in tmux, flood of " + name + " (" + Megabytes(stream.size()) +
                           Format(", %.0f runs)", kRuns);
  const std::string target = "<= 2x cat's cost";
  if (TmuxMissing(what, target)) return 0;
  const std::vector<Costs> c = RunEach({Program::Dorvane, Program::Cat}, bin, {stream, stream}, 0);
  const Costs &ours = c[0], &cat = c[1];
  if (!ours.done() || !cat.done()) {
    Row(what, ours.done() ? "done" : "no cursor report came back", cat.done() ? "done" : "cat: no cursor report", "-",
        target, false);
    return 0;
  }
  const double ratio = ours.per_mb().median() / cat.per_mb().median();
  JudgedRow(what, CostText("dorvane", ours, true), CostText("cat", cat, true), Format("%.2fx cat's cost", ratio),
            target, bench::Verdict(ratio <= 2, EachAtMost(ours, cat, 2)));
  return ours.per_mb().median();
}

// The stream as a terminal shows it: every code page 437 glyph in UTF-8,
// what dorvane hands the user's terminal; control bytes as they are.
std::string InUtf8(const std::string& stream) {
  std::string out;
  out.reserve(stream.size() * 2);
  for (char ch : stream) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out += dorvane::GlyphUtf8(b);
    }
  }
  return out;
}

// A board sending at a steady rate in 1 KB pieces for `seconds`; cat gets
// the same bytes, or the same text in UTF-8 (what a terminal is given
// for the glyphs dorvane draws).
void SteadyRow(const std::string& stream, const std::string& name, const std::string& bin, double rate,
               double target_ratio, double seconds = 4, bool cat_utf8 = false) {
  const std::string bytes = stream.substr(0, static_cast<size_t>(rate * seconds));
  const std::string what = "End to end in tmux, " + name + Format(" at %.4g KB/s in 1 KB pieces", rate / 1e3) + " (" +
                           Megabytes(bytes.size()) + Format(", %.0f runs)", kRuns);
  const std::string cat_name = cat_utf8 ? "cat given it in UTF-8" : "cat";
  const std::string target = Format("<= %.1fx ", target_ratio) + cat_name + "'s cost";
  if (TmuxMissing(what, target)) return;
  std::vector<Program> programs{Program::Dorvane, Program::Cat};
  std::vector<std::string> fed{bytes, cat_utf8 ? InUtf8(bytes) : bytes};
  const bool with_picocom = !cat_utf8 && bench::Installed("picocom");
  if (with_picocom) {
    programs.push_back(Program::Picocom);
    fed.push_back(bytes);
  }
  const std::vector<Costs> c = RunEach(programs, bin, fed, rate);
  const Costs &ours = c[0], &cat = c[1];
  if (!ours.done() || !cat.done()) {
    Row(what, ours.done() ? "done" : "did not finish", cat.done() ? "done" : "cat did not finish", "-", target, false);
    return;
  }
  // Per MB of what the board sent, for cat too.
  Costs cat_per_board_mb = cat;
  cat_per_board_mb.mb = ours.mb;
  std::string peers = CostText(cat_name.c_str(), cat_per_board_mb, false);
  const double ratio = ours.per_mb().median() / cat_per_board_mb.per_mb().median();
  std::string ratios = Format("%.2fx ", ratio) + cat_name + "'s cost";
  if (with_picocom) {
    const Costs& picocom = c[2];
    peers += "; " + (picocom.done() ? CostText("picocom", picocom, false) : std::string("picocom did not finish"));
    if (picocom.done()) ratios += Format(", %.2fx picocom's", ours.per_mb().median() / picocom.per_mb().median());
  }
  JudgedRow(what, CostText("dorvane", ours, false), peers, ratios, target,
            bench::Verdict(ratio <= target_ratio, EachAtMost(ours, cat_per_board_mb, target_ratio)));
}

// 10 MB of BEL: rung at most once a frame, it costs no more than text.
void BellRow(const std::string& bin, double text_cost_per_mb) {
  const std::string bells(10u << 20, '\a');
  const std::string what = "Bell flood in tmux (" + Megabytes(bells.size()) + Format(" of BEL, %.0f runs)", kRuns);
  const std::string target = "<= 1x the text flood's cost";
  if (TmuxMissing(what, target)) return;
  const std::vector<Costs> c = RunEach({Program::Dorvane, Program::Cat}, bin, {bells, bells}, 0);
  const Costs &ours = c[0], &cat = c[1];
  if (!ours.done() || text_cost_per_mb <= 0) {
    Row(what, ours.done() ? "done" : "no cursor report came back", "-", "-", target, false);
    return;
  }
  const double ratio = ours.per_mb().median() / text_cost_per_mb;
  std::vector<bool> each_met;
  for (const Cost& run : ours.runs) each_met.push_back(run.per_mb(ours.mb) <= text_cost_per_mb);
  JudgedRow(what, CostText("dorvane", ours, true),
            cat.done() ? CostText("cat", cat, true) : std::string("cat did not finish"),
            Format("%.2fx dorvane's text flood cost per MB (median)", ratio), target,
            bench::Verdict(ratio <= 1, each_met));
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
  const std::string what = Format("Key echo through tmux: key typed to its echo drawn (%.0f runs of 60 keys)", kRuns);
  const std::string target = "median <= picocom's + 0.5 ms";
  if (TmuxMissing(what, target)) return;
  if (Missing("picocom", what, target)) return;
  auto at = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
  };
  Spread median[2], p99[2];
  for (int i = 0; i < kRuns; ++i) {
    for (int k = 0; k < 2; ++k) {
      const int side = (i + k) % 2;  // 0 dorvane, 1 picocom; each first in turn
      const std::vector<double> ms = EchoMs(side == 0 ? Program::Dorvane : Program::Picocom, bin, 60);
      if (ms.size() < 30) continue;
      median[side].add(at(ms, 0.5));
      p99[side].add(at(ms, 0.99));
    }
  }
  if (median[0].runs.size() < 3 || median[1].runs.size() < 3) {
    Row(what, Format("%.0f runs echoed", static_cast<double>(median[0].runs.size())),
        Format("picocom %.0f runs echoed", static_cast<double>(median[1].runs.size())), "-", target, false);
    return;
  }
  std::vector<bool> each_met;
  for (size_t i = 0; i < std::min(median[0].runs.size(), median[1].runs.size()); ++i)
    each_met.push_back(median[0].runs[i] <= median[1].runs[i] + 0.5);
  const double ours = median[0].median(), theirs = median[1].median();
  JudgedRow(what, "median " + median[0].text("%.2f") + " ms, p99 " + p99[0].text("%.2f") + " ms",
            "picocom median " + median[1].text("%.2f") + " ms, p99 " + p99[1].text("%.2f") + " ms",
            Format("%+.2f ms median", ours - theirs), target, bench::Verdict(ours <= theirs + 0.5, each_met));
}

// ---- Straight on a terminal: start-up, memory, idle ----

// From fork to the screen that says the program is ready: dorvane's main
// screen, picocom's "Terminal ready" (the last line of its banner, written
// once the port is open and the terminal taken). A bare program that writes
// one line is timed beside them: the start every program pays.
void StartUpRow(const std::string& bin) {
  const std::string what = "Start-up to the main screen (41 starts each)";
  const std::string target = "<= 1.25x picocom's";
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
  Spread spread[kKinds];
  for (int k = 0; k < kKinds; ++k) spread[k].runs = ms[k];
  const double a = spread[kDorvane].median(), b = spread[kPicocom].median();
  std::string peer = "picocom " + spread[kPicocom].text("%.2f") + " ms to \"Terminal ready\"";
  std::string ratio = Format("%.2fx picocom's (median)", a / b);
  if (ms[kBare].size() >= 21) {
    const double bare = spread[kBare].median();
    peer += "; a bare start " + spread[kBare].text("%.2f") + " ms";
    ratio += Format("; above a bare start %.2f ms against %.2f ms", a - bare, b - bare);
  }
  Row(what, spread[kDorvane].text("%.2f") + " ms", peer, ratio, target, a <= 1.25 * b);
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
                           Format(" from the line and after as much again (%.0f runs)", kRuns);
  const std::string target = "bounded: the second adds <= 64 kB";
  if (Missing("picocom", what, target)) return;
  bench::ScratchDir dir("dorvane-memory");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  Spread kb[2][3], first[2], second[2];  // [dorvane, picocom][idle, after one, after two]
  std::vector<bool> each_met;
  for (int run = 0; run < kRuns; ++run) {
    for (Program program : {Program::Dorvane, Program::Picocom}) {
      const int side = program == Program::Dorvane ? 0 : 1;
      bench::Line line;
      OnTerminal t;
      StartOnTerminal(t, dir.path.string(), Command(program, bin, line.slave));
      if (!WaitSeen(t, ReadyText(program), 10)) continue;
      WaitSeen(t, "\x01never", 1);  // settled
      double peak[3];
      peak[0] = static_cast<double>(bench::StatusKb(t.pid, "VmHWM"));
      for (int i = 1; i <= 2; ++i) {
        FeedAndSettle(t, line.master, stream);
        peak[i] = static_cast<double>(bench::StatusKb(t.pid, "VmHWM"));
      }
      for (int i = 0; i < 3; ++i) kb[side][i].add(peak[i]);
      first[side].add(peak[1] - peak[0]);
      second[side].add(peak[2] - peak[1]);
      if (side == 0) each_met.push_back(peak[2] - peak[1] <= 64);
    }
  }
  if (kb[0][0].empty() || kb[1][0].empty()) {
    Row(what, kb[0][0].empty() ? "did not start" : "-", kb[1][0].empty() ? "picocom did not start" : "-", "-", target,
        false);
    return;
  }
  auto text = [](const Spread* peak) {
    return peak[0].text("%.0f") + " / " + peak[1].text("%.0f") + " / " + peak[2].text("%.0f") + " kB";
  };
  JudgedRow(what, text(kb[0]), "picocom " + text(kb[1]),
            "+" + first[0].text("%.0f") + " kB, then +" + second[0].text("%.0f") + " kB", target,
            bench::Verdict(second[0].median() <= 64, each_met));
}

// ---- Idle against picocom ----

void IdleRow(const std::string& bin) {
  const std::string what = Format("Idle CPU over %.0f silent spans of 2 s, line a pseudo-terminal", kRuns);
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
  // Both over the same spans, side by side.
  Spread ours_cpu, their_cpu;
  std::vector<bool> each_met;
  for (int i = 0; i < kRuns; ++i) {
    const double a0 = bench::CpuSeconds(ours.pid), b0 = bench::CpuSeconds(theirs.pid);
    watch(2);
    ours_cpu.add(bench::CpuSeconds(ours.pid) - a0);
    their_cpu.add(bench::CpuSeconds(theirs.pid) - b0);
    each_met.push_back(ours_cpu.runs.back() <= their_cpu.runs.back() || ours_cpu.runs.back() < 2e-5);
  }
  const double a = ours_cpu.median(), b = their_cpu.median();
  JudgedRow(what, ours_cpu.text("%.6f") + " s", "picocom " + their_cpu.text("%.6f") + " s",
            b > 0 ? Format("%.2fx picocom's", a / b) : std::string(a > 0 ? "picocom used none" : "both none"),
            "<= picocom", bench::Verdict(a <= b || a < 2e-5, each_met));
}

}  // namespace

constexpr const char* kRows[] = {"interpreter", "e2e", "steady", "echo", "startup", "memory", "idle"};

int Usage(const char* why) {
  FILE* to = why ? stderr : stdout;
  if (why) std::fprintf(to, "peers_bench: %s\n", why);
  std::fprintf(to, "usage: peers_bench [STREAM_FILE] [--bin DIR] [--only ROWS]\nROWS: ");
  for (const char* r : kRows) std::fprintf(to, "%s ", r);
  std::fprintf(to, "\n");
  return why ? 2 : 0;
}

int main(int argc, char** argv) {
  std::string file, bin = bench::OwnBinDir(), only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") return Usage(nullptr);
    if (arg == "--cpu-of" && i + 2 < argc) return bench::RunCounted(argv[i + 1], argv + i + 2);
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
  // The panes start in folders of their own.
  bin = std::filesystem::absolute(bin).string();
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
    // A 57.6 kbit/s modem; long enough that the CPU is counted in more than a few ticks.
    SteadyRow(stream, name, bin, 5.76e3, 1.1, 10, true);
  }
  if (wanted("echo")) EchoRow(bin);
  if (wanted("startup")) StartUpRow(bin);
  if (wanted("memory")) MemoryRow(stream, bin);
  if (wanted("idle")) IdleRow(bin);
  return 0;
}
