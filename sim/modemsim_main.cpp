// modemsim: a Hayes modem stand-in on standard input and output, for a
// socat pseudo-terminal pair (socat PTY,link=modem,raw,echo=0 EXEC:modemsim).
// It answers AT commands as a modem does, dials with a scripted list of
// results, and once connected passes bytes to a board program started on
// the call (or echoes them). In the call it comes back to commands on the
// guard-time "+++", and ATH0 hangs up. Every command line is logged.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGuardTime = std::chrono::milliseconds(1000);

struct Options {
  std::vector<std::string> results{"CONNECT 57600"};  // for the dials in turn; the last repeats
  std::string log_path;
  std::vector<std::string> board;  // the program a call reaches; none: an echo
};

const char kUsage[] =
    "Usage: modemsim [--results FILE] [--log FILE] [-- PROGRAM [ARG]...]\n"
    "A modem on standard input and output: AT commands answered OK, ATD answered\n"
    "with the next line of the results file (default CONNECT 57600; the last line\n"
    "repeats); a call reaches PROGRAM (its standard input and output) or an echo.\n"
    "+++ with a second of quiet around it returns to commands; ATH0 hangs up, ATO\n"
    "goes back.\n";

bool WriteOut(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

class Modem {
 public:
  explicit Modem(Options o) : o_(std::move(o)) {
    if (!o_.log_path.empty()) log_ = std::fopen(o_.log_path.c_str(), "a");
  }
  int run();

 private:
  void command_byte(char c);
  void command(const std::string& line);
  void dial();
  void online_from_user(const char* data, size_t n);
  void hang_up(const char* why);
  void start_board();
  void note(const std::string& line) {
    if (!log_) return;
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
  }
  void result(const std::string& word) { WriteOut("\r\n" + word + "\r\n"); }

  Options o_;
  FILE* log_ = nullptr;
  bool echo_ = true, online_ = false, connected_ = false;
  size_t dials_ = 0;
  std::string line_;
  pid_t board_pid_ = -1;
  int to_board_ = -1, from_board_ = -1;
  // The escape: "+++" after a guard time of quiet, then a guard time of quiet.
  Clock::time_point last_from_user_ = Clock::now();
  int pluses_ = 0;
  Clock::time_point plus_at_{};
};

void Modem::command(const std::string& raw) {
  std::string cmd;
  for (char c : raw) cmd += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (cmd.empty()) return;
  note(raw);
  if (cmd.rfind("AT", 0) != 0) return result("ERROR");
  std::string rest = cmd.substr(2);
  if (rest.rfind("D", 0) == 0) return dial();
  if (rest == "H" || rest == "H0") {
    if (connected_) hang_up("ATH0");
    return result("OK");
  }
  if (rest == "O" || rest == "O0") {
    if (!connected_) return result("NO CARRIER");
    online_ = true;
    return result("CONNECT");
  }
  if (rest == "E0") echo_ = false;
  if (rest == "E1") echo_ = true;
  result("OK");  // ATZ, AT&F, ATE1, AT and the settings a script sends
}

void Modem::dial() {
  const std::string& r = o_.results[std::min(dials_, o_.results.size() - 1)];
  ++dials_;
  result(r);
  if (r.rfind("CONNECT", 0) != 0) return;
  connected_ = online_ = true;
  start_board();
}

void Modem::start_board() {
  if (o_.board.empty()) return;
  int in[2], out[2];
  if (pipe(in) < 0 || pipe(out) < 0) return;
  board_pid_ = fork();
  if (board_pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    std::vector<char*> argv;
    for (std::string& a : o_.board) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_board_ = in[1];
  from_board_ = out[0];
}

void Modem::hang_up(const char* why) {
  note(std::string("HUNG UP ") + why);
  connected_ = online_ = false;
  if (to_board_ >= 0) close(to_board_);
  if (from_board_ >= 0) close(from_board_);
  to_board_ = from_board_ = -1;
  if (board_pid_ > 0) {
    kill(board_pid_, SIGTERM);
    waitpid(board_pid_, nullptr, 0);
  }
  board_pid_ = -1;
}

void Modem::command_byte(char c) {
  if (echo_) WriteOut(std::string(1, c));
  if (c == '\r') {
    std::string line = std::move(line_);
    line_.clear();
    command(line);
  } else if (c == '\b' || c == 127) {
    if (!line_.empty()) line_.pop_back();
  } else if (c != '\n') {
    line_ += c;
  }
}

void Modem::online_from_user(const char* data, size_t n) {
  const auto now = Clock::now();
  for (size_t i = 0; i < n; ++i) {
    const bool quiet_before = pluses_ > 0 || now - last_from_user_ >= kGuardTime;
    if (data[i] == '+' && quiet_before && pluses_ < 3) {
      if (++pluses_ == 3) plus_at_ = now;
      continue;
    }
    // Not an escape: the pluses held back go to the board after all.
    std::string bytes(static_cast<size_t>(pluses_), '+');
    bytes += data[i];
    pluses_ = 0;
    if (to_board_ >= 0) {
      (void)!::write(to_board_, bytes.data(), bytes.size());
    } else if (o_.board.empty()) {
      WriteOut(bytes);
    }
  }
  last_from_user_ = now;
}

int Modem::run() {
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {from_board_, POLLIN, 0}};
    int timeout = -1;
    if (online_ && pluses_ == 3) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(plus_at_ + kGuardTime - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(left, 0));
    }
    int ready = poll(fds, from_board_ >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {  // a guard time of quiet after "+++": back to commands
      pluses_ = 0;
      online_ = false;
      note("+++");
      result("OK");
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      if (online_) {
        online_from_user(buf, static_cast<size_t>(n));
      } else {
        for (ssize_t i = 0; i < n; ++i) command_byte(buf[i]);
      }
    }
    if (from_board_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      ssize_t n = ::read(from_board_, buf, sizeof buf);
      if (n <= 0) {
        hang_up("by the board");
        result("NO CARRIER");
      } else if (online_) {
        WriteOut(std::string(buf, static_cast<size_t>(n)));
      }
    }
  }
  if (connected_) hang_up("at the end");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((a == "--results" || a == "--log") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--log") {
        o.log_path = v;
        continue;
      }
      // A file, one result a line: socat hands a command line on split at
      // every blank, so "CONNECT 57600" could not be one argument.
      FILE* f = std::fopen(v.c_str(), "r");
      if (!f) {
        std::fprintf(stderr, "modemsim: %s: %s\n", v.c_str(), std::strerror(errno));
        return 2;
      }
      o.results.clear();
      char text[256];
      while (std::fgets(text, sizeof text, f)) {
        std::string r = text;
        while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
        if (!r.empty()) o.results.push_back(r);
      }
      std::fclose(f);
      if (o.results.empty()) o.results.push_back("NO CARRIER");
      continue;
    }
    std::fprintf(stderr, "modemsim: unknown option %s\n%s", a.c_str(), kUsage);
    return 2;
  }
  for (; i < argc; ++i) o.board.emplace_back(argv[i]);
  std::signal(SIGPIPE, SIG_IGN);
  return Modem(std::move(o)).run();
}
