// The gamesim program: its transports carry the game unchanged, its log holds
// every byte received, and it ends when the player quits, at a signal, or
// (standard input) at the end of input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/game.h"
#include "sim/options.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

const std::string kGamesim = std::string(DORVANE_BIN_DIR) + "/gamesim";

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

Child Spawn(const std::vector<std::string>& args) {
  int to[2], from[2];
  EXPECT_EQ(pipe(to), 0);
  EXPECT_EQ(pipe(from), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, to[0], 0);
  posix_spawn_file_actions_adddup2(&fa, from[1], 1);
  posix_spawn_file_actions_addclose(&fa, to[1]);
  posix_spawn_file_actions_addclose(&fa, from[0]);
  std::vector<char*> argv{const_cast<char*>(kGamesim.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Child c;
  EXPECT_EQ(posix_spawn(&c.pid, kGamesim.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(to[0]);
  close(from[1]);
  c.in = to[1];
  c.out = from[0];
  return c;
}

// Reads from fd until `until` has arrived (or, when empty, until end of file);
// gives up after five quiet seconds.
std::string ReadUntil(int fd, const std::string& until, std::string sofar = {}) {
  char buf[4096];
  while (until.empty() || sofar.find(until) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    sofar.append(buf, static_cast<size_t>(n));
  }
  return sofar;
}

// The exit status once the child has closed its output, -1 if it keeps running.
int ExitStatus(Child& c) {
  ReadUntil(c.out, "");
  const int end = static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0));
  pollfd p{end, POLLIN, 0};
  const bool ended = end >= 0 && poll(&p, 1, 30000) == 1;  // a generous deadline: it has ended, or never will
  if (end >= 0) close(end);
  if (!ended) kill(c.pid, SIGKILL);
  int status = 0;
  waitpid(c.pid, &status, 0);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Running(Child& c) {
  int status = 0;
  return waitpid(c.pid, &status, WNOHANG) == 0;
}

// True once the child sleeps in poll(2), waiting for its line; false if it
// ends first or never waits (within a generous deadline).
bool WaitsInPoll(Child& c) {
  const std::string wchan = "/proc/" + std::to_string(c.pid) + "/wchan";
  for (int i = 0; i < 3000 && Running(c); ++i) {
    if (FileText(wchan).find("poll") != std::string::npos) return true;
    usleep(10000);
  }
  return false;
}

// The pty is a line that a modem holds: closing the slave (a hand-over) does
// not end it, the next opener finds the same game, and it ends when the
// player quits or at SIGTERM.
TEST(GamesimProgram, PtyHoldsTheLineUntilThePlayerQuitsOrASignal) {
  const dorvane::testing::TempDir dir;
  const std::string log = dir.file("gamesim.log");
  Child c = Spawn({"--pty", "--ansi", "off", "--log", log});
  std::string line = ReadUntil(c.out, "\n");
  ASSERT_FALSE(line.empty());
  std::string slave = line.substr(0, line.find('\n'));
  int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << slave;
  const std::string sent("\rD\0D", 4);  // F10 arrives as 0 and its scan code, a "D"
  ASSERT_EQ(write(fd, sent.data(), sent.size()), 4);
  std::string seen = ReadUntil(fd, "<Re-Display>");
  seen = ReadUntil(fd, "(?=Help)?", seen.substr(seen.find("<Re-Display>")));
  EXPECT_NE(seen.find(": 1 in "), std::string::npos) << seen;
  close(fd);

  // The same game answers the next opener: the line outlived its user.
  fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0) << slave;
  ASSERT_EQ(write(fd, "QY", 2), 2);
  EXPECT_NE(ReadUntil(fd, "Thanks for playing.").find("Thanks for playing."), std::string::npos);
  EXPECT_EQ(ExitStatus(c), 0);
  close(fd);
  EXPECT_EQ(FileText(log), std::string("\rD\0DQY", 6));
  close(c.in);
  close(c.out);

  Child d = Spawn({"--pty"});
  ASSERT_FALSE(ReadUntil(d.out, "\n").empty());
  EXPECT_TRUE(WaitsInPoll(d)) << "with no one on the line it did not wait for one";
  kill(d.pid, SIGTERM);
  EXPECT_EQ(ExitStatus(d), 0);
  close(d.in);
  close(d.out);
}

TEST(GamesimProgram, StdioInChunksCarriesTheSameGame) {
  const std::string script = "\rDPT\r\r\r\r\rI";
  gamesim::Game g(*gamesim::ParseOptions({"--stdio", "--seed", "3"}).options);
  std::string expected = g.connect() + g.receive(script);

  const dorvane::testing::TempDir dir;
  const std::string log = dir.file("gamesim.log");
  Child c = Spawn({"--stdio", "--seed", "3", "--chunk", "5", "--chunk-delay-ms", "1", "--log", log});
  ASSERT_EQ(write(c.in, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(c.in);
  EXPECT_EQ(ReadUntil(c.out, ""), expected);
  EXPECT_EQ(ExitStatus(c), 0);
  EXPECT_EQ(FileText(log), script);
  close(c.out);
}

// The demo's pace: nothing of a reply comes before its delay is over.
TEST(GamesimProgram, ReplyDelayHoldsEachReplyBack) {
  Child c = Spawn({"--stdio", "--reply-delay-ms", "400"});
  pollfd p{c.out, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 200), 0) << "the greeting came at once";
  EXPECT_NE(ReadUntil(c.out, "(?=Help)?").find("(?=Help)?"), std::string::npos);
  ASSERT_EQ(write(c.in, "D", 1), 1);
  EXPECT_EQ(poll(&p, 1, 200), 0) << "the answer came at once";
  EXPECT_NE(ReadUntil(c.out, "<Re-Display>").find("<Re-Display>"), std::string::npos);
  close(c.in);
  EXPECT_EQ(ExitStatus(c), 0);
  close(c.out);
}

TEST(GamesimProgram, BadCommandLineSaysWhy) {
  Child c = Spawn({"--pty", "--page-lines", "none"});
  close(c.in);
  EXPECT_EQ(ExitStatus(c), 2);
  close(c.out);
}

}  // namespace
