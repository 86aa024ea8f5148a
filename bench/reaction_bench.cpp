// How fast dorvane answers the game: gamesim on standard input and output,
// dorvane on a pseudo-terminal line, and this program relaying between them,
// stamping every byte. Over a whole F2 negotiation, the time from the last
// byte of the game's text reaching the line to the first byte of dorvane's
// answer leaving it: median and 99th percentile.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

pid_t StartGame(const std::string& gamesim, int& to_game, int& from_game) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(gamesim.c_str(), "gamesim", "--stdio", "--tame", "--seed", "7", "--ansi", "on",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_game = in[1];
  from_game = out[0];
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin = argc > 1 ? argv[1] : "build/bin";
  int to_game = -1, from_game = -1;
  pid_t game = StartGame(bin + "/gamesim", to_game, from_game);

  int line = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(line);
  unlockpt(line);
  std::string slave = ptsname(line);
  int hold = open(slave.c_str(), O_RDWR | O_NOCTTY);
  termios t;
  tcgetattr(hold, &t);
  cfmakeraw(&t);
  tcsetattr(hold, TCSANOW, &t);

  char cfg[] = "/tmp/dorvane-reaction-XXXXXX.cfg";
  int cfd = mkstemps(cfg, 4);
  const char* config = "./;path\r\n20\r\n";
  (void)!write(cfd, config, std::char_traits<char>::length(config));
  close(cfd);

  int user = -1;
  winsize size{25, 80, 0, 0};
  pid_t dorvane = forkpty(&user, nullptr, nullptr, &size);
  if (dorvane == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::string exe = bin + "/dorvane";
    execl(exe.c_str(), "dorvane", slave.c_str(), "2400", cfg, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(hold);

  std::vector<double> reactions;
  Clock::time_point last_game_byte{};
  bool game_spoke = false, started = false, pressed = false;
  auto quiet_since = Clock::now();
  char buf[65536];
  for (;;) {
    pollfd fds[3] = {{from_game, POLLIN, 0}, {line, POLLIN, 0}, {user, POLLIN, 0}};
    int ready = poll(fds, 3, 100);
    auto now = Clock::now();
    if (ready == 0) {
      if (!started && now - quiet_since > std::chrono::milliseconds(500)) {
        (void)!write(line, "", 0);
        started = true;
        (void)!write(to_game, "\r", 1);  // wake the game: it greets on the first byte
      } else if (started && !pressed && now - quiet_since > std::chrono::milliseconds(500)) {
        (void)!write(user, "\x1bOQ", 3);  // F2
        pressed = true;
        game_spoke = false;  // the first send answers the key, not the game
      } else if (pressed && now - quiet_since > std::chrono::seconds(2)) {
        break;
      }
      continue;
    }
    quiet_since = now;
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(from_game, buf, sizeof buf);
      if (n <= 0) break;
      (void)!write(line, buf, static_cast<size_t>(n));
      last_game_byte = Clock::now();
      game_spoke = true;
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = read(line, buf, sizeof buf);
      if (n <= 0) break;
      if (pressed && game_spoke)
        reactions.push_back(std::chrono::duration<double, std::milli>(now - last_game_byte).count());
      game_spoke = false;
      (void)!write(to_game, buf, static_cast<size_t>(n));
    }
    if (fds[2].revents & POLLIN) (void)!read(user, buf, sizeof buf);
  }
  kill(dorvane, SIGTERM);
  waitpid(dorvane, nullptr, 0);
  close(to_game);
  kill(game, SIGTERM);
  waitpid(game, nullptr, 0);
  unlink(cfg);
  if (reactions.empty()) {
    std::printf("no answers measured\n");
    return 1;
  }
  std::sort(reactions.begin(), reactions.end());
  std::printf("F2 negotiation: %zu answers; reaction median %.3f ms, p99 %.3f ms   (target: median < 1 ms)\n",
              reactions.size(), reactions[reactions.size() / 2], reactions[(reactions.size() * 99) / 100]);
  return 0;
}
