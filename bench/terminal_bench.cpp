// The terminal as a user runs it: dorvane started on a pseudo-terminal of
// its own (the user's terminal) with a second pseudo-terminal as the line.
// Prints: idle CPU over 10 s, echo throughput of 4 MB of colour ANSI text,
// and the median time from a key typed to its byte on the line.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Pty {
  int master = -1;
  std::string slave;
};

Pty OpenPty() {
  Pty p;
  p.master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(p.master);
  unlockpt(p.master);
  p.slave = ptsname(p.master);
  return p;
}

using bench::Drain;

// Waits until `needle` has come from fd; false after `timeout_s`.
bool WaitFor(int fd, const std::string& needle, double timeout_s, std::string& seen) {
  auto end = Clock::now() + std::chrono::duration<double>(timeout_s);
  while (Clock::now() < end) {
    Drain(fd, seen, 20);
    if (seen.find(needle) != std::string::npos) return true;
  }
  return false;
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  std::vector<std::string> fields;
  size_t i = close + 2;
  while (i < line.size()) {
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    fields.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  // utime and stime are fields 14 and 15; fields[] starts at field 3.
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ColourStream(size_t bytes) {
  std::string out;
  const char* colours[] = {"1;31;40", "0;32;40", "1;33;44", "0;36;40", "1;37;41"};
  unsigned k = 0;
  while (out.size() < bytes) {
    out += "\x1b[2J\x1b[1;1H";
    for (int row = 2; row <= 24; ++row) {
      out += "\x1b[" + std::to_string(row) + ";1H\x1b[" + colours[k++ % 5] + "m";
      out += "Sector " + std::to_string(row * 7 + k % 1000) + " \xc4\xc4\xc4\xb3 Fuel Ore  Organics  Equipment ";
      out += "\xdb\xdb\xb0\xb1\xb2 warps lead to 12 45 88\r\n";
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(
          argc, argv,
          "usage: terminal_bench [BIN_DIR]\n  dorvane on a terminal of its own: idle CPU, echo throughput, key to line\n"))
    return 0;
  std::string bin = argc > 1 ? argv[1] : "build/bin";
  std::string dorvane = bin + "/dorvane";
  Pty line = OpenPty();
  // Never blocked in a write to the line while dorvane waits for its screen to be read.
  fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK);
  {
    int s = open(line.slave.c_str(), O_RDWR | O_NOCTTY);  // hold the slave: keeps the master readable
    termios t;
    tcgetattr(s, &t);
    cfmakeraw(&t);
    tcsetattr(s, TCSANOW, &t);
  }
  char cfg[] = "/tmp/dorvane-bench-XXXXXX.cfg";
  int cfd = mkstemps(cfg, 4);
  (void)!write(cfd, "./;path\r\n", 9);
  close(cfd);

  int user_master = -1;
  winsize size{25, 80, 0, 0};
  pid_t pid = forkpty(&user_master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(dorvane.c_str(), "dorvane", line.slave.c_str(), "2400", cfg, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen, sent;
  if (!WaitFor(user_master, "PRESS", 10, screen)) {
    std::fprintf(stderr, "dorvane did not start\n");
    return 1;
  }

  // Idle: nothing from the line, nothing typed.
  double cpu0 = CpuSeconds(pid);
  auto idle_end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < idle_end) Drain(user_master, screen, 200);
  double idle_cpu = CpuSeconds(pid) - cpu0;

  // Echo: the stream, then a cursor report request whose answer comes back on the line.
  std::string stream = ColourStream(4 << 20);
  stream += "\x1b[6n";
  auto t0 = Clock::now();
  double cpu1 = CpuSeconds(pid);
  size_t off = 0;
  while (off < stream.size()) {
    Drain(user_master, screen, 0);
    screen.clear();
    pollfd pfd{line.master, POLLOUT, 0};
    poll(&pfd, 1, 10);
    ssize_t n = write(line.master, stream.data() + off, std::min<size_t>(65536, stream.size() - off));
    if (n > 0) off += static_cast<size_t>(n);
    Drain(line.master, sent, 0);
  }
  bool answered = false;
  auto echo_end = Clock::now() + std::chrono::seconds(60);
  while (!answered && Clock::now() < echo_end) {
    Drain(user_master, screen, 0);
    screen.clear();
    Drain(line.master, sent, 5);
    answered = sent.find('R', sent.find("\x1b[")) != std::string::npos;
  }
  double echo_s = Seconds(Clock::now() - t0);
  double echo_cpu = CpuSeconds(pid) - cpu1;

  // Key to line: one ordinary key at a time.
  std::vector<double> latencies;
  for (int i = 0; i < 200; ++i) {
    Drain(line.master, sent, 0);
    Drain(user_master, screen, 0);
    char key = static_cast<char>('a' + i % 26);
    auto k0 = Clock::now();
    (void)!write(user_master, &key, 1);
    char got = 0;
    pollfd pfd{line.master, POLLIN, 0};
    while (poll(&pfd, 1, 1000) > 0 && read(line.master, &got, 1) == 1 && got != key) {
    }
    latencies.push_back(Seconds(Clock::now() - k0) * 1000);
  }
  std::sort(latencies.begin(), latencies.end());

  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  unlink(cfg);
  std::printf("idle cpu over 10 s        %.3f s   (target < 0.05 s)\n", idle_cpu);
  std::printf("echo 4 MB colour ANSI     %.1f MB/s, %.3f cpu s/MB%s   (target >= 10 MB/s)\n", 4.0 / echo_s,
              echo_cpu / 4.0, answered ? "" : "  [cursor report never answered]");
  std::printf("key to line, median       %.3f ms, p99 %.3f ms   (target < 1 ms)\n", latencies[latencies.size() / 2],
              latencies[latencies.size() * 99 / 100]);
  return answered ? 0 : 1;
}
