#pragma once
// What the benchmarks that run real programs share: pseudo-terminals, the
// CPU time a process has used, short shell commands, a scratch folder and
// the row format of the figures table.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The folder this program was started from: the other programs lie beside it.
inline std::string OwnBinDir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("build/bin") : self.parent_path().string();
}

// A pseudo-terminal standing in for a serial line: the master is this
// program's end (non-blocking, not inherited), the slave is raw and held
// open so that the master stays readable while the program on it restarts.
struct Line {
  int master = -1, hold = -1;
  std::string slave;

  Line() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = ptsname(master);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    hold = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t;
    tcgetattr(hold, &t);
    cfmakeraw(&t);
    tcsetattr(hold, TCSANOW, &t);
  }
  ~Line() {
    close(hold);
    close(master);
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
};

// Appends everything waiting on fd (up to ms for the first byte).
inline void Drain(int fd, std::string& out, int ms) {
  char buf[65536];
  pollfd pfd{fd, POLLIN, 0};
  while (poll(&pfd, 1, ms) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    ms = 0;
  }
}

// Writes all n bytes to a non-blocking fd, waiting for room as needed.
inline void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, data, n);
    if (done > 0) {
      data += done;
      n -= static_cast<size_t>(done);
    } else {
      pollfd room{fd, POLLOUT, 0};
      if (poll(&room, 1, 1000) <= 0) return;  // nobody reads the line any more
    }
  }
}

// Fields 3 on of /proc/PID/stat (the name, which may hold blanks, left out).
inline std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::vector<std::string> fields;
  size_t at = line.rfind(')');
  if (at == std::string::npos) return fields;
  for (size_t i = at + 2; i < line.size();) {
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    fields.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  return fields;
}

// Fields `first` and `first` + 1 (numbered as in proc(5)), clock ticks, in seconds.
inline double TickPair(pid_t pid, size_t first) {
  std::vector<std::string> f = StatFields(pid);
  if (f.size() < first) return 0;
  return (std::stod(f[first - 3]) + std::stod(f[first - 2])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time of a running process, all its threads: the scheduler's own
// account (nanoseconds) where the kernel keeps one, else utime + stime.
inline double CpuSeconds(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns / 1e9;
  }
  return total > 0 ? total : TickPair(pid, 14);
}

// CPU time of a process's waited-for children (cutime + cstime), in seconds.
inline double ChildrenCpuSeconds(pid_t pid) { return TickPair(pid, 16); }

// Runs argv, waits for it and writes the CPU time it used (user plus system,
// from its resource usage: microseconds, not clock ticks) into `file`, in
// seconds. For a program that ends before its CPU could be read otherwise.
inline int RunCounted(const char* file, char** argv) {
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 127;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  char text[64];
  std::snprintf(text, sizeof text, "%.6f\n", seconds(usage.ru_utime) + seconds(usage.ru_stime));
  std::ofstream(file) << text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The CPU seconds RunCounted wrote, 0 before it has.
inline double CountedCpuSeconds(const std::string& file) {
  std::ifstream in(file);
  double seconds = 0;
  return in >> seconds ? seconds : 0;
}

// Runs a shell command; its standard output, trailing line end removed.
inline std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool Installed(const std::string& program) { return !Run("command -v " + program + " 2>/dev/null").empty(); }

// A scratch folder, removed with everything in it.
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(const std::string& stem) {
    path = std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// The configuration a user starts with: data path ./, turn floor 20, the
// shipped haggling factors.
inline void WriteSampleConfig(const std::string& file) {
  // The configuration's 39 lines, laid out by hand.
  // clang-format off
  const char* lines[] = {"./;data path", "20 ;turn floor", "0", "NO", "NO", "NO", "NO", "0", "0", "0", "0",
                         "0", "0", "0", "0", "0", "0", "0", "0", "0", "115", "102", "0.04", "115", "102",
                         "0.04", "115", "102", "0.04", "90", "98", "0.03", "90", "98", "0.03", "90", "98",
                         "0.03", "30 ;experience points per hold stolen"};
  // clang-format on
  std::ofstream out(file, std::ios::binary);
  for (const char* l : lines) out << l << "\r\n";
}

// One row of the figures table (Markdown): what, dorvane, the peer, the
// ratio, the target and whether it is met.
inline void Row(const std::string& what, const std::string& ours, const std::string& peer, const std::string& ratio,
                const std::string& target, bool met) {
  std::printf("| %s | %s | %s | %s | %s | %s |\n", what.c_str(), ours.c_str(), peer.c_str(), ratio.c_str(),
              target.c_str(), met ? "met" : "**missed**");
  std::fflush(stdout);
}

inline std::string Format(const char* fmt, double a, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// True when the command line asks for --help, once `usage` is printed.
inline bool AnswersHelp(int argc, char** argv, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      std::fputs(usage, stdout);
      return true;
    }
  }
  return false;
}

// One figure over several runs: the median is judged, min and max are shown
// beside it, as one run on a busy machine can be far off either way.
struct Spread {
  std::vector<double> runs;
  void add(double x) { runs.push_back(x); }
  bool empty() const { return runs.empty(); }
  double min() const { return *std::min_element(runs.begin(), runs.end()); }
  double max() const { return *std::max_element(runs.begin(), runs.end()); }
  double median() const {
    std::vector<double> v = runs;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  // "median (min to max)", each number in fmt.
  std::string text(const char* fmt) const {
    return Format(fmt, median()) + " (" + Format(fmt, min()) + " to " + Format(fmt, max()) + ")";
  }
};

// The verdict on the median, and how many runs met the target when they do
// not all agree: a verdict that depends on the run says so.
inline std::string Verdict(bool median_met, const std::vector<bool>& each_met) {
  const auto met = static_cast<double>(std::count(each_met.begin(), each_met.end(), true));
  std::string verdict = median_met ? "met" : "**missed**";
  if (met > 0 && met < static_cast<double>(each_met.size()))
    verdict += Format(", met in %.0f of %.0f runs", met, static_cast<double>(each_met.size()));
  return verdict;
}

// A row whose verdict was made by Verdict.
inline void JudgedRow(const std::string& what, const std::string& ours, const std::string& peer,
                      const std::string& ratio, const std::string& target, const std::string& verdict) {
  std::printf("| %s | %s | %s | %s | %s | %s |\n", what.c_str(), ours.c_str(), peer.c_str(), ratio.c_str(),
              target.c_str(), verdict.c_str());
  std::fflush(stdout);
}

}  // namespace bench
