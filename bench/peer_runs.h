#pragma once
// Running dorvane and its peers (picocom, cat) as a user runs them: in a
// tmux pane watched by a client on a terminal of its own, or straight on a
// terminal of their own; their line a pseudo-terminal that this program
// feeds, all at once or at a steady rate.
#include <pty.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "bench/bench_host.h"

namespace bench {

constexpr double kMB = 1e6;

// The bytes for a line: as fast as the line takes them (a flood), or in
// pieces of `piece` bytes at `rate` bytes a second, each on time.
class Feeder {
 public:
  Feeder(std::string bytes, double rate = 0, size_t piece = 1024)
      : bytes_(std::move(bytes)), rate_(rate), piece_(piece) {}
  void start() { t0_ = Clock::now(); }
  bool done() const { return sent_ == bytes_.size(); }
  // Writes what is due; returns how long until more is due (ms, for poll),
  // 0 while due bytes wait for room, -1 when everything is written.
  int pump(int fd) {
    if (done()) return -1;
    size_t due = bytes_.size();
    int wait_ms = 0;
    if (rate_ > 0) {
      const double elapsed = Seconds(Clock::now() - t0_);
      const size_t pieces = static_cast<size_t>(elapsed * rate_ / static_cast<double>(piece_)) + 1;
      due = std::min(bytes_.size(), pieces * piece_);
      const double next = static_cast<double>(pieces * piece_) / rate_;
      wait_ms = std::max(0, static_cast<int>((next - elapsed) * 1000));
    }
    while (sent_ < due) {
      const ssize_t n = write(fd, bytes_.data() + sent_, due - sent_);
      if (n <= 0) return 0;
      sent_ += static_cast<size_t>(n);
    }
    return done() ? -1 : wait_ms;
  }

 private:
  std::string bytes_;
  double rate_;
  size_t piece_;
  size_t sent_ = 0;
  Clock::time_point t0_;
};

class Tmux {
 public:
  Tmux() : socket_("dorvane-peers-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {}
  ~Tmux() {
    command("kill-server 2>/dev/null");
    if (client_ > 0) waitpid(client_, nullptr, 0);
    if (client_fd_ >= 0) close(client_fd_);
  }
  std::string command(const std::string& args) { return Run("tmux -L " + socket_ + " -f /dev/null " + args); }
  // A session of one 80x25 window running `shell_command`; a client attached
  // to it on a terminal of its own, as a user watching it.
  bool start(const std::string& shell_command) {
    command("new-session -d -s peers -x 80 -y 25 " + Quote(shell_command) +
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
  pid_t pane_pid() { return std::atoi(command("display -p -t peers:0 '#{pane_pid}'").c_str()); }
  // tmux's own cost: the server parses the pane's output and draws the client.
  double cpu() const { return CpuSeconds(server_) + (client_ > 0 ? CpuSeconds(client_) : 0); }
  // The user's terminal takes everything the client draws.
  void drain_client(std::string* seen = nullptr) {
    std::string sink;
    if (client_fd_ >= 0) Drain(client_fd_, seen ? *seen : sink, 0);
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
      settle(50);
    }
    return false;
  }

 private:
  static inline int count_ = 0;
  std::string socket_;
  pid_t server_ = -1, client_ = -1;
  int client_fd_ = -1;
};

enum class Program { Dorvane, Picocom, Cat };

inline const char* NameOf(Program p) {
  return p == Program::Dorvane ? "dorvane" : p == Program::Picocom ? "picocom" : "cat";
}
// What a program shows once it is ready: dorvane's main screen, the end of
// picocom's banner.
inline const char* ReadyText(Program program) {
  return program == Program::Dorvane ? "PRESS [ALT]-[Z]" : "Terminal ready";
}

struct Cost {
  bool done = false;
  double seconds = 0, program_cpu = 0, host_cpu = 0;
  double per_mb(double mb) const { return (program_cpu + host_cpu) / mb; }
};

// One program in a tmux pane reading the line (dorvane, picocom) or a pipe
// (cat, raw), fed `bytes`. The run ends with a cursor report request: its
// answer, typed by tmux into the pane, comes back on the line once
// everything before it has been read and passed on.
class PaneRun {
 public:
  PaneRun(Program program, const std::string& bin) : program_(program), dir_("dorvane-pane") {
    if (program_ == Program::Cat) {
      const std::string in = dir_ / "in", done = dir_ / "done";
      mkfifo(in.c_str(), 0600);
      mkfifo(done.c_str(), 0600);
      // Held open both ways: opening never blocks, and cat sees the end
      // when this end is closed.
      feed_fd_ = open(in.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      done_fd_ = open(done.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      // cat's own CPU counted in microseconds by peers_bench (--cpu-of) as it ends.
      const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
      started_ = tmux_.start("stty raw -echo; " + Quote(self) + " --cpu-of " + Quote(cpu_file()) + " cat " + in +
                             "; printf '\\033[6n'; dd bs=1 count=1 status=none > /dev/null; echo > " + done +
                             "; exec sleep 3600");
      tmux_.settle(300);
    } else {
      line_ = std::make_unique<Line>();
      feed_fd_ = line_->master;
      std::string command;
      if (program_ == Program::Dorvane) {
        WriteSampleConfig(dir_ / "DORVANE.CFG");
        command = "cd " + Quote(dir_.path.string()) + " && exec env LANG=C.UTF-8 " + Quote(bin + "/dorvane") + " " +
                  line_->slave + " 2400 DORVANE.CFG";
      } else {
        command = "exec env LANG=C.UTF-8 picocom -b 2400 --nolock " + line_->slave;
      }
      started_ = tmux_.start(command) && tmux_.wait_screen(ReadyText(program_), 10);
      tmux_.settle(300);
    }
    pid_ = tmux_.pane_pid();
    started_ = started_ && pid_ > 0;
  }
  ~PaneRun() {
    if (program_ == Program::Cat) {
      if (feed_fd_ >= 0) close(feed_fd_);
      if (done_fd_ >= 0) close(done_fd_);
    }
  }
  bool started() const { return started_; }
  Tmux& tmux() { return tmux_; }
  Line* line() { return line_.get(); }

  // CPU of the program: dorvane and picocom as they run; cat once it has
  // ended (the program that ran it wrote it down).
  double program_cpu() const { return program_ == Program::Cat ? CountedCpuSeconds(cpu_file()) : CpuSeconds(pid_); }
  std::string cpu_file() const { return dir_ / "cat-cpu"; }

  Cost feed(std::string bytes, double rate, double timeout_s = 120) {
    Cost cost;
    if (!started_) return cost;
    if (program_ != Program::Cat) bytes += "\x1b[6n";
    Feeder feeder(std::move(bytes), rate);
    const double cpu0 = program_cpu(), host0 = tmux_.cpu();
    const auto t0 = Clock::now();
    feeder.start();
    std::string back;
    while (Clock::now() - t0 < std::chrono::duration<double>(timeout_s)) {
      int wait = feeder.pump(feed_fd_);
      if (wait < 0 && program_ == Program::Cat && feed_fd_ >= 0) {
        close(feed_fd_);  // the end of cat's input
        feed_fd_ = -1;
      }
      const int watched = program_ == Program::Cat ? done_fd_ : feed_fd_;
      pollfd fds[3] = {{watched, POLLIN, 0}, {tmux_.client_fd(), POLLIN, 0}, {wait == 0 ? feed_fd_ : -1, POLLOUT, 0}};
      poll(fds, 3, wait < 0 ? 100 : std::min(wait, 100));
      tmux_.drain_client();
      if (fds[0].revents & POLLIN) {
        if (program_ == Program::Cat) {
          cost.done = true;
          break;
        }
        Drain(feed_fd_, back, 0);
        if (back.find("R") != std::string::npos) {
          cost.done = true;
          break;
        }
      }
    }
    cost.seconds = Seconds(Clock::now() - t0);
    tmux_.settle(300);  // the last screen reaches the client
    cost.program_cpu = program_cpu() - cpu0;
    cost.host_cpu = tmux_.cpu() - host0;
    return cost;
  }

 private:
  Program program_;
  ScratchDir dir_;
  Tmux tmux_;
  std::unique_ptr<Line> line_;
  int feed_fd_ = -1, done_fd_ = -1;
  pid_t pid_ = -1;
  bool started_ = false;
};

// A program on a terminal of its own (the user's), 80x25.
struct OnTerminal {
  pid_t pid = -1;
  int fd = -1;
  std::string seen;
  Clock::time_point started;
  void drain() { Drain(fd, seen, 0); }
  ~OnTerminal() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (fd >= 0) close(fd);
  }
};

inline void StartOnTerminal(OnTerminal& t, const std::string& dir, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  winsize size{25, 80, 0, 0};
  t.started = Clock::now();
  t.pid = forkpty(&t.fd, nullptr, nullptr, &size);
  if (t.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  fcntl(t.fd, F_SETFL, fcntl(t.fd, F_GETFL) | O_NONBLOCK);
}

// Seconds from the start until `text` was seen, or nothing after timeout_s.
inline std::optional<double> WaitSeen(OnTerminal& t, const std::string& text, double timeout_s) {
  auto end = Clock::now() + std::chrono::duration<double>(timeout_s);
  while (Clock::now() < end) {
    t.drain();
    if (t.seen.find(text) != std::string::npos) return Seconds(Clock::now() - t.started);
    pollfd p{t.fd, POLLIN, 0};
    poll(&p, 1, 50);
  }
  return std::nullopt;
}

// The argument vector that starts a program on `line` (dorvane with the
// sample configuration in dir).
inline std::vector<std::string> Command(Program program, const std::string& bin, const std::string& line) {
  if (program == Program::Dorvane) return {bin + "/dorvane", line, "2400", "DORVANE.CFG"};
  // By its path: a search along PATH would add failed execs to its start.
  static const std::string picocom = Run("command -v picocom 2>/dev/null");
  return {picocom.empty() ? std::string("picocom") : picocom, "-b", "2400", "--nolock", line};
}

// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"), 0 when absent.
inline long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return 0;
}

// What is left of terminal output once escape sequences are taken out: the
// characters a user sees drawn.
class ShownText {
 public:
  void add(const std::string& bytes) {
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      switch (state_) {
        case 0:
          if (c == 27) {
            state_ = 1;
          } else if (c >= 32) {
            text_ += ch;
          }
          break;
        case 1:  // after ESC
          state_ = c == '[' ? 2 : c == ']' ? 3 : (c == '(' || c == ')') ? 4 : 0;
          break;
        case 2:  // CSI: to the final byte
          if (c >= 0x40 && c <= 0x7e) state_ = 0;
          break;
        case 3:  // OSC: to BEL or ESC backslash
          if (c == 7 || c == 27) state_ = 0;
          break;
        default:  // the character set's letter
          state_ = 0;
          break;
      }
    }
  }
  bool has(char c) const { return text_.find(c) != std::string::npos; }
  void clear() { text_.clear(); }

 private:
  int state_ = 0;
  std::string text_;
};

}  // namespace bench
