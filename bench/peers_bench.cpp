// dorvane beside the programs a user would otherwise run, on the same
// machine in the same run, as rows of the figures table:
//  - the console interpreter against libvterm on the same bytes (MB/s);
//  - end to end: the stream written into a pseudo-terminal line to the real
//    dorvane in a tmux pane, ended by a cursor report request whose answer
//    comes back on the line, against `cat` of the same bytes into a tmux
//    pane; CPU of the program plus the tmux server and client, per MB;
//  - idle: CPU over 10 silent seconds against picocom on the same kind of
//    line.
//
//   peers_bench [STREAM_FILE] [--bin DIR] [--only interpreter|e2e|idle]
//
// Without a file the stream is the fixed 10 MiB mix of ansi_stream.h. A
// cursor report request inside a given file is taken out (its answer would
// end the end-to-end runs early); everything else is used as it is.
#include <pty.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "bench/ansi_stream.h"
#include "bench/bench_host.h"
#include "platform/console.h"

#ifdef DORVANE_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using bench::Clock;
using bench::Format;
using bench::Row;
using bench::Seconds;

constexpr size_t kChunk = 4096;  // what one read of a busy line brings
constexpr double kMB = 1e6;

std::string WithoutCursorReports(const std::string& s) {
  const std::string request = "\x1b[6n";
  std::string out;
  out.reserve(s.size());
  size_t from = 0;
  for (size_t at; (at = s.find(request, from)) != std::string::npos; from = at + request.size())
    out.append(s, from, at - from);
  return out.append(s, from, std::string::npos);
}

// ---- The interpreter against libvterm ----

double DorvaneSeconds(const std::string& stream) {
  dorvane::Console console;
  console.keep_transcript(false);
  console.on_report([](std::string_view) {});
  auto start = Clock::now();
  for (size_t i = 0; i < stream.size(); i += kChunk) console.write(std::string_view(stream).substr(i, kChunk));
  return Seconds(Clock::now() - start);
}

#ifdef DORVANE_HAVE_VTERM
double VtermSeconds(const std::string& stream) {
  VTerm* vt = vterm_new(dorvane::kRows, dorvane::kColumns);
  vterm_set_utf8(vt, 0);  // bytes, as the game sends them
  vterm_output_set_callback(vt, [](const char*, size_t, void*) {}, nullptr);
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

void InterpreterRow(const std::string& stream, const std::string& name) {
  double ours = 1e30, theirs = 1e30;
  for (int pass = 0; pass < 5; ++pass) {  // interleaved, best of 5 each
    ours = std::min(ours, DorvaneSeconds(stream));
#ifdef DORVANE_HAVE_VTERM
    theirs = std::min(theirs, VtermSeconds(stream));
#endif
  }
  const double mb = static_cast<double>(stream.size()) / kMB;
  const std::string what = "Console interpreter, " + name + Format(" (%.3g MB, best of 5)", mb);
#ifdef DORVANE_HAVE_VTERM
  const double ratio = theirs / ours;
  Row(what, Format("%.0f MB/s", mb / ours), Format("libvterm %.0f MB/s", mb / theirs),
      Format("%.1fx libvterm's rate", ratio), ">= 3x", ratio >= 3);
#else
  Row(what, Format("%.0f MB/s", mb / ours), "libvterm not built in (install libvterm-dev)", "-", ">= 3x", false);
#endif
}

// ---- End to end in tmux ----

class Tmux {
 public:
  Tmux() : socket_("dorvane-peers-" + std::to_string(getpid())) {}
  ~Tmux() {
    command("kill-server 2>/dev/null");
    if (client_ > 0) waitpid(client_, nullptr, 0);
    if (client_fd_ >= 0) close(client_fd_);
  }
  std::string command(const std::string& args) {
    return bench::Run("tmux -L " + socket_ + " -f /dev/null " + args);
  }
  // A session of one 80x25 window running `shell_command`; a client attached
  // to it on a terminal of its own, as a user watching it.
  bool start(const std::string& shell_command) {
    command("new-session -d -s peers -x 80 -y 25 " + bench::Quote(shell_command) +
            " \\; set -g status off \\; set -g remain-on-exit off");
    server_ = std::atoi(command("display -p '#{pid}'").c_str());
    if (server_ <= 0) return false;
    winsize size{25, 80, 0, 0};
    client_ = forkpty(&client_fd_, nullptr, nullptr, &size);
    if (client_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      execlp("tmux", "tmux", "-L", socket_.c_str(), "attach", "-t", "peers", static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(client_fd_, F_SETFL, fcntl(client_fd_, F_GETFL) | O_NONBLOCK);
    return client_ > 0;
  }
  pid_t pane_pid(const std::string& target) { return std::atoi(command("display -p -t " + target + " '#{pane_pid}'").c_str()); }
  // tmux's own cost: the server parses the pane's output and draws the client.
  double cpu() const { return bench::CpuSeconds(server_) + (client_ > 0 ? bench::CpuSeconds(client_) : 0); }
  // The user's terminal takes everything the client draws.
  void drain_client() {
    std::string sink;
    if (client_fd_ >= 0) bench::Drain(client_fd_, sink, 0);
  }
  int client_fd() const { return client_fd_; }
  void settle(int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      pollfd p{client_fd_, POLLIN, 0};
      poll(&p, 1, 20);
      drain_client();
    }
  }
  bool wait_screen(const std::string& text, double timeout_s) {
    auto end = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (Clock::now() < end) {
      if (command("capture-pane -p -t peers").find(text) != std::string::npos) return true;
      settle(100);
    }
    return false;
  }

 private:
  std::string socket_;
  pid_t server_ = -1, client_ = -1;
  int client_fd_ = -1;
};

struct Cost {
  bool done = false;
  double seconds = 0, program_cpu = 0, host_cpu = 0;
  double per_mb(double mb) const { return (program_cpu + host_cpu) / mb; }
};

// dorvane in the pane, its line a pseudo-terminal written by this program.
Cost DorvaneInTmux(Tmux& tmux, const std::string& stream, const std::string& bin, const bench::ScratchDir& dir) {
  bench::Line line;
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  Cost cost;
  if (!tmux.start("cd " + bench::Quote(dir.path.string()) + " && exec env LANG=C.UTF-8 " +
                  bench::Quote(bin + "/dorvane") + " " + line.slave + " 2400 DORVANE.CFG")) {
    return cost;
  }
  const pid_t dorvane = tmux.pane_pid("peers:0");
  if (!tmux.wait_screen("PRESS [ALT]-[Z]", 10)) return cost;
  tmux.settle(300);

  const std::string bytes = stream + "\x1b[6n";
  std::string back;
  const double cpu0 = bench::CpuSeconds(dorvane), host0 = tmux.cpu();
  const auto t0 = Clock::now();
  size_t off = 0;
  while (Clock::now() - t0 < std::chrono::seconds(120)) {
    pollfd fds[2] = {{line.master, static_cast<short>(POLLIN | (off < bytes.size() ? POLLOUT : 0)), 0},
                     {tmux.client_fd(), POLLIN, 0}};
    poll(fds, 2, 100);
    if (off < bytes.size() && (fds[0].revents & POLLOUT)) {
      ssize_t n = write(line.master, bytes.data() + off, std::min<size_t>(65536, bytes.size() - off));
      if (n > 0) off += static_cast<size_t>(n);
    }
    bench::Drain(line.master, back, 0);
    tmux.drain_client();
    if (back.find("R\r") != std::string::npos) {  // the cursor report, answered after everything before it
      cost.done = true;
      break;
    }
  }
  cost.seconds = Seconds(Clock::now() - t0);
  tmux.settle(300);  // the last screen reaches the client
  cost.program_cpu = bench::CpuSeconds(dorvane) - cpu0;
  cost.host_cpu = tmux.cpu() - host0;
  return cost;
}

// cat in a pane: raw, so the bytes pass unchanged; then the same cursor
// report request, whose answer tmux types into the pane.
Cost CatInTmux(Tmux& tmux, const std::string& file, const bench::ScratchDir& dir) {
  Cost cost;
  const std::string go = dir / "go", done = dir / "done";
  mkfifo(go.c_str(), 0600);
  mkfifo(done.c_str(), 0600);
  // Held open both ways: opening never blocks, and the shell's reads never see an end.
  int go_fd = open(go.c_str(), O_RDWR | O_CLOEXEC), done_fd = open(done.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const std::string script = "stty raw -echo; read x < " + go + "; cat " + bench::Quote(file) +
                             "; printf '\\033[6n'; dd bs=1 count=1 status=none > /dev/null; echo > " + done +
                             "; read x < " + go;
  const pid_t shell = std::atoi(
      tmux.command("new-window -P -F '#{pane_pid}' -t peers " + bench::Quote(script)).c_str());
  tmux.command("kill-window -t peers:0 2>/dev/null");  // dorvane's: the client now shows cat's
  tmux.settle(500);
  if (shell <= 0) return cost;

  const double cpu0 = bench::ChildrenCpuSeconds(shell), host0 = tmux.cpu();
  const auto t0 = Clock::now();
  (void)!write(go_fd, "\n", 1);
  while (Clock::now() - t0 < std::chrono::seconds(120)) {
    pollfd fds[2] = {{done_fd, POLLIN, 0}, {tmux.client_fd(), POLLIN, 0}};
    poll(fds, 2, 100);
    tmux.drain_client();
    if (fds[0].revents & POLLIN) {
      cost.done = true;
      break;
    }
  }
  cost.seconds = Seconds(Clock::now() - t0);
  tmux.settle(300);
  cost.program_cpu = bench::ChildrenCpuSeconds(shell) - cpu0;  // cat (and stty, dd)
  cost.host_cpu = tmux.cpu() - host0;
  (void)!write(go_fd, "\n", 1);
  close(go_fd);
  close(done_fd);
  return cost;
}

void EndToEndRow(const std::string& stream, const std::string& name, const std::string& bin) {
  const std::string what = "End to end in tmux, " + name;
  if (!bench::Installed("tmux")) {
    Row(what, "-", "tmux is not installed", "-", "<= 2x cat's cost", false);
    return;
  }
  bench::ScratchDir dir("dorvane-peers");
  {
    std::ofstream(dir / "stream", std::ios::binary) << stream;
  }
  Tmux tmux;
  const Cost ours = DorvaneInTmux(tmux, stream, bin, dir);
  const Cost cat = ours.done ? CatInTmux(tmux, dir / "stream", dir) : Cost{};
  const double mb = static_cast<double>(stream.size()) / kMB;
  if (!ours.done || !cat.done) {
    Row(what, ours.done ? "done" : "no cursor report came back", cat.done ? "done" : "cat: no cursor report",
        "-", "<= 2x cat's cost", false);
    return;
  }
  const double ratio = ours.per_mb(mb) / cat.per_mb(mb);
  Row(what,
      Format("%.1f MB/s, %.4f cpu s/MB", mb / ours.seconds, ours.per_mb(mb)) +
          Format(" (dorvane %.4f + tmux %.4f)", ours.program_cpu / mb, ours.host_cpu / mb),
      Format("cat %.1f MB/s, %.4f cpu s/MB", mb / cat.seconds, cat.per_mb(mb)) +
          Format(" (cat %.4f + tmux %.4f)", cat.program_cpu / mb, cat.host_cpu / mb),
      Format("%.2fx cat's cost", ratio), "<= 2x cat's cost", ratio <= 2);
}

// ---- Idle against picocom ----

struct OnTerminal {
  pid_t pid = -1;
  int fd = -1;
  std::string seen;
  void drain() { bench::Drain(fd, seen, 0); }
  ~OnTerminal() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (fd >= 0) close(fd);
  }
};

// A program on a terminal of its own (the user's), 80x25.
void StartOnTerminal(OnTerminal& t, const std::string& dir, const std::vector<std::string>& argv) {
  winsize size{25, 80, 0, 0};
  t.pid = forkpty(&t.fd, nullptr, nullptr, &size);
  if (t.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  fcntl(t.fd, F_SETFL, fcntl(t.fd, F_GETFL) | O_NONBLOCK);
}

bool WaitSeen(OnTerminal& t, const std::string& text, double timeout_s) {
  auto end = Clock::now() + std::chrono::duration<double>(timeout_s);
  while (Clock::now() < end) {
    pollfd p{t.fd, POLLIN, 0};
    poll(&p, 1, 50);
    t.drain();
    if (t.seen.find(text) != std::string::npos) return true;
  }
  return false;
}

void IdleRow(const std::string& bin) {
  const std::string what = "Idle CPU over 10 silent s, line a pseudo-terminal";
  if (!bench::Installed("picocom")) {
    Row(what, "-", "picocom is not installed", "-", "<= picocom", false);
    return;
  }
  bench::ScratchDir dir("dorvane-idle");
  bench::WriteSampleConfig(dir / "DORVANE.CFG");
  bench::Line ours_line, their_line;
  OnTerminal ours, theirs;
  StartOnTerminal(ours, dir.path.string(), {bin + "/dorvane", ours_line.slave, "2400", "DORVANE.CFG"});
  StartOnTerminal(theirs, dir.path.string(), {"picocom", "-b", "2400", "--nolock", their_line.slave});
  if (!WaitSeen(ours, "PRESS", 10) || !WaitSeen(theirs, "Terminal ready", 10)) {
    Row(what, ours.seen.find("PRESS") == std::string::npos ? "did not start" : "-",
        "picocom did not start", "-", "<= picocom", false);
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
      b > 0 ? Format("%.2fx picocom's", a / b) : std::string(a > 0 ? "picocom used none" : "both none"),
      "<= picocom", a <= b || a < 1e-4);
}

}  // namespace

int Usage(const char* why) {
  std::fprintf(stderr, "peers_bench: %s\nusage: peers_bench [STREAM_FILE] [--bin DIR] [--only interpreter|e2e|idle]\n",
               why);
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
  if (!only.empty() && only != "interpreter" && only != "e2e" && only != "idle")
    return Usage(("--only takes interpreter, e2e or idle, not " + only).c_str());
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
  if (only.empty() || only == "interpreter") {
    InterpreterRow(stream, name);
    if (file.empty()) {
      InterpreterRow(bench::AnsiStream::PerCharacter(10u << 20), "a cursor move and a colour before every character");
      InterpreterRow(bench::AnsiStream::Art(10u << 20), "code page 437 art, a colour every 1 to 3 glyphs");
      InterpreterRow(bench::AnsiStream::DenseMix(10u << 20), "escape-dense mix");
    }
  }
  if (only.empty() || only == "e2e") EndToEndRow(stream, name, bin);
  if (only.empty() || only == "idle") IdleRow(bin);
  return 0;
}
