// How fast dorvane answers the game: gamesim on standard input and output,
// dorvane on a pseudo-terminal line, and this program relaying between them,
// stamping every byte. Over an F1 run of 20 trips between the start sector
// and its port neighbour and then a whole F2 negotiation, the time from the
// last byte of the game's text reaching the line to the first byte of
// dorvane's answer leaving it: median and 99th percentile of each run, over
// five runs.
//
//   reaction_bench [BIN_DIR]      prints rows of the figures table
#include <pty.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

#include "bench/bench_host.h"

namespace {

using bench::Clock;
using bench::Format;

constexpr int kTrips = 20;
const char* const kGame[] = {"--stdio", "--tame", "--seed", "7", "--ansi", "on"};

pid_t StartGame(const std::string& gamesim, int& to_game, int& from_game) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    std::vector<char*> args{const_cast<char*>("gamesim")};
    for (const char* a : kGame) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    execv(gamesim.c_str(), args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_game = in[1];
  from_game = out[0];
  return pid;
}

// The start sector's lowest-numbered neighbour, from the game's own display
// ("Warps to Sector(s) : 2 - 4 - 8"); the game gives it a port.
std::string PortNeighbour(const std::string& gamesim) {
  std::string args;
  for (const char* a : kGame) args += std::string(" ") + a;
  std::string shown = bench::Run("printf D | " + bench::Quote(gamesim) + args + " | tr -d '\\033'");
  std::smatch m;
  if (!std::regex_search(shown, m, std::regex("Warps to Sector\\(s\\)[^:]*:([ 0-9m;\\[-]+)"))) return "";
  std::string list = std::regex_replace(m[1].str(), std::regex("\\[[0-9;]*m"), "");
  std::istringstream words(list);
  long best = 0;
  for (std::string w; words >> w;) {
    long n = std::atol(w.c_str());
    if (n > 0 && (best == 0 || n < best)) best = n;
  }
  return best > 0 ? std::to_string(best) : "";
}

// The texts that F1 and F2 wait for. A send counts as an answer only after
// one of them: a second byte sent behind the game's echo of the first
// answers nothing.
bool HoldsAwaitedText(const std::string& heard) {
  static const char* const kAwaited[] = {")?",
                                         " in ",
                                         "(?=Help)",
                                         "[Y]",
                                         "[N]",
                                         "[T]",
                                         " turns left.",
                                         "]?",
                                         "] ?",
                                         "final offer",
                                         "Computer activated",
                                         "?=Menu",
                                         "(?=List)",
                                         "now OFF",
                                         "now ON",
                                         "anything you can buy",
                                         "We're not interested.",
                                         "You only have",
                                         "Ferrengi Ship Encountered!"};
  for (const char* t : kAwaited)
    if (heard.find(t) != std::string::npos) return true;
  return false;
}

struct Phase {
  std::string name;
  std::vector<double> reactions;  // ms
  int docks = 0;                  // "P" sends: negotiations begun
};

// One step of the user's side: done once the terminal has been quiet for
// `quiet_ms`.
struct Step {
  int quiet_ms;
  std::function<void()> act;
};

std::string Percentiles(std::vector<double> v, double& median, double& p99) {
  std::sort(v.begin(), v.end());
  median = v[v.size() / 2];
  p99 = v[std::min(v.size() - 1, (v.size() * 99) / 100)];
  return Format("median %.3f ms, p99 %.3f ms", median, p99);
}

// One run: a fresh game and a fresh dorvane, F1 then F2.
void OneRun(const std::string& bin, const std::string& alternate, Phase& f1, Phase& f2) {
  int to_game = -1, from_game = -1;
  pid_t game = StartGame(bin + "/gamesim", to_game, from_game);
  bench::Line line;
  bench::ScratchDir dir("dorvane-reaction");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");

  int user = -1;
  winsize size{25, 80, 0, 0};
  pid_t dorvane = forkpty(&user, nullptr, nullptr, &size);
  if (dorvane == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    std::string exe = bin + "/dorvane";
    execl(exe.c_str(), "dorvane", line.slave.c_str(), "2400", "DORVANE.CFG", static_cast<char*>(nullptr));
    _exit(127);
  }

  Phase* phase = nullptr;
  std::string heard;  // the game's text since dorvane last sent
  bool finished = false;
  Clock::time_point last_game_byte{};
  auto type = [&](const std::string& keys) {
    (void)!write(user, keys.data(), keys.size());
    heard.clear();  // the next send answers the keys, not the game
  };
  const std::vector<Step> script = {
      {500, [&] { (void)!write(to_game, "\r", 1); }},  // the game's first screen
      // F1 first, while the holds are empty: the trading menu's three fields.
      {500, [&] { type("\x1bOP"); }},
      {300, [&] { type("1\r"); }},  // Fuel Ore/Organics
      {300, [&] { type(alternate + "\r"); }},
      {300,
       [&] {
         phase = &f1;
         type(std::to_string(kTrips) + "\r");
       }},
      {1000,
       [&] {
         phase = &f2;  // back in the start sector
         type("\x1bOQ");
       }},
      {2000, [&] { finished = true; }},
  };
  size_t next = 0;
  auto quiet_since = Clock::now();
  char buf[65536];
  while (!finished) {
    pollfd fds[3] = {{from_game, POLLIN, 0}, {line.master, POLLIN, 0}, {user, POLLIN, 0}};
    int ready = poll(fds, 3, 50);
    auto now = Clock::now();
    if (ready == 0) {
      if (next < script.size() && now - quiet_since > std::chrono::milliseconds(script[next].quiet_ms)) {
        script[next++].act();
        quiet_since = Clock::now();
      }
      continue;
    }
    quiet_since = now;
    // dorvane's bytes first: they answer what was relayed before this poll.
    if (fds[1].revents & POLLIN) {
      ssize_t n = read(line.master, buf, sizeof buf);
      if (n <= 0) break;
      if (phase && HoldsAwaitedText(heard))
        phase->reactions.push_back(std::chrono::duration<double, std::milli>(now - last_game_byte).count());
      if (phase && n == 1 && buf[0] == 'P') ++phase->docks;
      heard.clear();
      (void)!write(to_game, buf, static_cast<size_t>(n));
    }
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(from_game, buf, sizeof buf);
      if (n <= 0) break;
      bench::WriteAll(line.master, buf, static_cast<size_t>(n));
      last_game_byte = Clock::now();
      heard.append(buf, static_cast<size_t>(n));
    }
    if (fds[2].revents & POLLIN) (void)!read(user, buf, sizeof buf);
  }
  kill(dorvane, SIGTERM);
  waitpid(dorvane, nullptr, 0);
  close(to_game);
  kill(game, SIGTERM);
  waitpid(game, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv,
                         "usage: reaction_bench [BIN_DIR]\n"
                         "  dorvane's reaction to gamesim over an F1 run and an F2 negotiation, five runs,\n"
                         "  as rows of the figures table; BIN_DIR holds dorvane and gamesim\n"))
    return 0;
  const std::string bin = argc > 1 ? argv[1] : bench::OwnBinDir();
  const std::string alternate = PortNeighbour(bin + "/gamesim");
  if (alternate.empty()) {
    std::fprintf(stderr, "reaction_bench: no neighbour sector in the game's display\n");
    return 1;
  }
  constexpr int kRuns = 5;
  const std::string names[2] = {"F1 run of " + std::to_string(kTrips) + " trips", "F2 negotiation"};
  bench::Spread median[2], p99[2], answers[2], docks[2];
  std::vector<bool> each_met[2];
  for (int run = 0; run < kRuns; ++run) {
    Phase f1{names[0], {}, 0}, f2{names[1], {}, 0};
    OneRun(bin, alternate, f1, f2);
    const Phase* phases[2] = {&f1, &f2};
    for (int i = 0; i < 2; ++i) {
      if (phases[i]->reactions.empty()) continue;
      double m = 0, p = 0;
      Percentiles(phases[i]->reactions, m, p);
      median[i].add(m);
      p99[i].add(p);
      answers[i].add(static_cast<double>(phases[i]->reactions.size()));
      docks[i].add(phases[i]->docks);
      each_met[i].push_back(m < 0.3 && p < 2);
    }
  }
  int status = 0;
  for (int i = 0; i < 2; ++i) {
    const std::string what = "Reaction, " + names[i] + Format(" against gamesim (%.0f runs)", kRuns);
    const std::string target = "median < 0.3 ms, p99 < 2 ms";
    if (median[i].empty()) {
      bench::Row(what, "no answers measured", "-", "-", target, false);
      status = 1;
      continue;
    }
    bench::JudgedRow(what, "median " + median[i].text("%.3f") + " ms, p99 " + p99[i].text("%.3f") + " ms", "-",
                     Format("%.0f answers in ", answers[i].median()) +
                         Format(docks[i].median() == 1 ? "%.0f negotiation" : "%.0f negotiations", docks[i].median()) +
                         " (median run)",
                     target, bench::Verdict(median[i].median() < 0.3 && p99[i].median() < 2, each_met[i]));
  }
  return status;
}
