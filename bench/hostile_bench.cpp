// Boards and users that would hold the terminal, measured as the user meets
// them, dorvane on a terminal of its own:
//  - a telnet board on 127.0.0.1 that sends nothing but commands (WILL for
//    an unknown option, terminal-type requests) at up to 200 MB/s and never
//    reads the answers: dorvane's peak memory above its idle peak, and the
//    time from Alt-X typed to the program's end;
//  - a 4 MiB paste typed into dorvane for a board (a pseudo-terminal line)
//    that reads 4 KiB every 4 ms: the time until the board has it all and the
//    CPU it cost, beside cat passing the same paste from its terminal to the
//    same kind of line.
// Each five runs; the rows of the figures table judge the medians.
//
//   hostile_bench [--bin DIR] [--only storm|paste]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "bench/peer_runs.h"

namespace {

using bench::Clock;
using bench::Format;
using bench::Program;
using bench::Seconds;
using bench::Spread;

constexpr int kRuns = 5;
constexpr double kStormRate = 200e6;
constexpr double kStormSeconds = 2;

struct StormRun {
  bool done = false;
  double above_idle_kb = 0, exit_ms = 0, offered_mb_s = 0;
};

StormRun Storm(const std::string& bin) {
  StormRun run;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  // The board's receive queue is small: dorvane's answers are left waiting.
  int small = 4096;
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    close(listener);
    return run;
  }
  bench::ScratchDir dir("dorvane-storm");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  bench::OnTerminal t;
  bench::StartOnTerminal(t, dir.path.string(),
                         bench::Command(Program::Dorvane, bin, "127.0.0.1:" + std::to_string(ntohs(at.sin_port))));
  pollfd incoming{listener, POLLIN, 0};
  const int board = poll(&incoming, 1, 10000) > 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  if (board < 0) return run;
  const unsigned char ask[] = {255, 253, 24};  // IAC DO TTYPE: its requests are then answered
  (void)!send(board, ask, sizeof ask, MSG_NOSIGNAL);
  if (!bench::WaitSeen(t, bench::ReadyText(Program::Dorvane), 10)) {
    close(board);
    return run;
  }
  bench::WaitSeen(t, "\x01never", 0.5);  // settled
  const long idle_kb = bench::StatusKb(t.pid, "VmHWM");

  // IAC WILL 99, IAC SB TTYPE SEND IAC SE, over and over.
  const unsigned char unit[] = {255, 251, 99, 255, 250, 24, 1, 255, 240};
  std::string storm;
  while (storm.size() < 256 * 1024) storm.append(reinterpret_cast<const char*>(unit), sizeof unit);
  size_t offered = 0, from = 0;
  const auto t0 = Clock::now();
  auto pump = [&] {
    const double due = Seconds(Clock::now() - t0) * kStormRate;
    while (static_cast<double>(offered) < due) {
      const size_t want = std::min(storm.size() - from, static_cast<size_t>(due - static_cast<double>(offered)) + 1);
      const ssize_t n = send(board, storm.data() + from, want, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) break;
      offered += static_cast<size_t>(n);
      from = (from + static_cast<size_t>(n)) % storm.size();
    }
    pollfd fds[2] = {{board, POLLOUT, 0}, {t.fd, POLLIN, 0}};
    poll(fds, 2, 1);
    t.drain();
    t.seen.clear();
  };
  while (Clock::now() - t0 < std::chrono::duration<double>(kStormSeconds)) pump();
  const long peak_kb = bench::StatusKb(t.pid, "VmHWM");
  run.offered_mb_s = static_cast<double>(offered) / bench::kMB / Seconds(Clock::now() - t0);

  // Alt-X as a terminal sends it, while the storm goes on.
  const auto typed = Clock::now();
  (void)!write(t.fd, "\x1bx", 2);
  auto end_by = typed + std::chrono::seconds(10);
  bool ended = false;
  while (!ended && Clock::now() < end_by) {
    pump();
    ended = waitpid(t.pid, nullptr, WNOHANG) == t.pid;
  }
  close(board);
  if (!ended) return run;
  run.exit_ms = Seconds(Clock::now() - typed) * 1000;
  t.pid = -1;  // reaped
  run.above_idle_kb = static_cast<double>(peak_kb - idle_kb);
  run.done = peak_kb > 0 && idle_kb > 0;
  return run;
}

void StormRow(const std::string& bin) {
  const std::string what =
      Format("Telnet command storm at up to %.0f MB/s, board never reading (%.0f runs of ", 200, kRuns) +
      Format("%.0f s): peak memory above idle; Alt-X to the end", kStormSeconds);
  const std::string target = "<= +4096 kB; <= 34 ms (two frames)";
  Spread kb, ms, rate;
  std::vector<bool> each_met;
  for (int i = 0; i < kRuns; ++i) {
    const StormRun r = Storm(bin);
    if (!r.done) continue;
    kb.add(r.above_idle_kb);
    ms.add(r.exit_ms);
    rate.add(r.offered_mb_s);
    each_met.push_back(r.above_idle_kb <= 4096 && r.exit_ms <= 34);
  }
  if (kb.runs.size() * 2 <= kRuns) {
    bench::Row(what, Format("%.0f runs ended", static_cast<double>(kb.runs.size())), "-", "-", target, false);
    return;
  }
  bench::JudgedRow(what, "+" + kb.text("%.0f") + " kB; " + ms.text("%.1f") + " ms", "-",
                   "the wire took " + rate.text("%.0f") + " MB/s", target,
                   bench::Verdict(kb.median() <= 4096 && ms.median() <= 34, each_met));
}

// ---- The paste ----

constexpr size_t kPaste = 4u << 20;

std::string PasteText() {
  std::string text;
  for (int i = 0; text.size() < kPaste; ++i) text += "paste line " + std::to_string(i) + " of typed text\r";
  text.resize(kPaste);
  return text;
}

struct PasteRun {
  bool done = false;
  double seconds = 0, cpu = 0;
};

// Types the paste into the program's terminal as fast as it takes it; the
// board reads 4 KiB every 4 ms. Done when the board has every byte, in order.
PasteRun Paste(bench::OnTerminal& t, bench::Line& line, pid_t counted, const std::string& paste) {
  PasteRun run;
  std::string got;
  size_t typed = 0;
  const double cpu0 = bench::CpuSeconds(counted);
  const auto t0 = Clock::now();
  auto next_read = t0;
  const auto give_up = t0 + std::chrono::seconds(60);
  while (got.size() < paste.size() && Clock::now() < give_up) {
    if (typed < paste.size()) {
      const ssize_t n = write(t.fd, paste.data() + typed, std::min<size_t>(paste.size() - typed, 65536));
      if (n > 0) typed += static_cast<size_t>(n);
    }
    if (Clock::now() >= next_read) {
      char buf[4096];
      const ssize_t n = read(line.master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
      next_read += std::chrono::milliseconds(4);
    }
    const auto left = std::max(Clock::duration::zero(), next_read - Clock::now());
    pollfd fds[2] = {{t.fd, static_cast<short>(POLLIN | (typed < paste.size() ? POLLOUT : 0)), 0}};
    poll(fds, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    t.drain();
    t.seen.clear();
  }
  run.seconds = Seconds(Clock::now() - t0);
  run.cpu = bench::CpuSeconds(counted) - cpu0;
  run.done = got == paste;
  return run;
}

PasteRun PasteThrough(bool dorvane, const std::string& bin, const std::string& paste) {
  bench::ScratchDir dir("dorvane-paste");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  bench::Line line;
  bench::OnTerminal t;
  if (dorvane) {
    bench::StartOnTerminal(t, dir.path.string(), bench::Command(Program::Dorvane, bin, line.slave));
    if (!bench::WaitSeen(t, bench::ReadyText(Program::Dorvane), 10)) return {};
  } else {
    // The terminal raw, as dorvane takes it, so that cat passes every byte.
    bench::StartOnTerminal(t, dir.path.string(),
                           {"sh", "-c", "stty raw -echo && echo ready && exec cat > " + line.slave});
    if (!bench::WaitSeen(t, "ready", 10)) return {};
  }
  bench::WaitSeen(t, "\x01never", 0.3);  // settled
  return Paste(t, line, t.pid, paste);
}

void PasteRow(const std::string& bin) {
  const std::string what =
      Format("A 4 MiB paste to a board reading 4 KiB every 4 ms (%.0f runs): time until it has it all, CPU", kRuns);
  const std::string target = "CPU <= cat's";
  const std::string paste = PasteText();
  Spread ours_s, ours_cpu, cat_s, cat_cpu;
  std::vector<bool> each_met;
  for (int i = 0; i < kRuns; ++i) {
    for (int k = 0; k < 2; ++k) {
      const bool dorvane = (i + k) % 2 == 0;
      const PasteRun r = PasteThrough(dorvane, bin, paste);
      if (!r.done) continue;
      (dorvane ? ours_s : cat_s).add(r.seconds);
      (dorvane ? ours_cpu : cat_cpu).add(r.cpu);
    }
  }
  if (ours_s.runs.size() * 2 <= kRuns || cat_s.runs.size() * 2 <= kRuns) {
    bench::Row(what, Format("%.0f runs passed it whole", static_cast<double>(ours_s.runs.size())),
               Format("cat %.0f runs", static_cast<double>(cat_s.runs.size())), "-", target, false);
    return;
  }
  for (size_t i = 0; i < std::min(ours_cpu.runs.size(), cat_cpu.runs.size()); ++i)
    each_met.push_back(ours_cpu.runs[i] <= cat_cpu.runs[i]);
  const double ratio = ours_cpu.median() / cat_cpu.median();
  bench::JudgedRow(what, ours_s.text("%.2f") + " s, " + ours_cpu.text("%.3f") + " cpu s",
                   "cat " + cat_s.text("%.2f") + " s, " + cat_cpu.text("%.3f") + " cpu s",
                   Format("%.2fx cat's CPU", ratio), target, bench::Verdict(ratio <= 1, each_met));
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin = bench::OwnBinDir(), only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf(
          "usage: hostile_bench [--bin DIR] [--only storm|paste]\n"
          "  a telnet command storm and a 4 MiB paste, as rows of the figures table\n");
      return 0;
    }
    if ((arg == "--bin" || arg == "--only") && i + 1 < argc) {
      (arg == "--bin" ? bin : only) = argv[++i];
    } else {
      std::fprintf(stderr, "hostile_bench: unexpected argument %s (see --help)\n", arg.c_str());
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  if (only.empty() || only == "storm") StormRow(bin);
  if (only.empty() || only == "paste") PasteRow(bin);
  return 0;
}
