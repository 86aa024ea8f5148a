#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/base/run_time_error.h"
#include "platform/dos/process.h"
#include "tests/support/temp_dir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* shell = getenv("SHELL");
    had_shell_ = shell != nullptr;
    if (shell) old_shell_ = shell;
  }
  void TearDown() override {
    if (had_shell_)
      setenv("SHELL", old_shell_.c_str(), 1);
    else
      unsetenv("SHELL");
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string script(const std::string& name, const std::string& body) const {
    std::ofstream(path(name)) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path(name), fs::perms::owner_all);
    return path(name);
  }

  const testing::TempDir temp_;
  const std::string dir_ = temp_.str();
  bool had_shell_ = false;
  std::string old_shell_;
};

// The hand-over that run(command) asks for.
HandOver HandOverFor(const std::string& command) {
  char* argv[] = {const_cast<char*>("dorvane")};
  try {
    SystemProcess(1, argv).run(command);
  } catch (const HandOver& h) {
    return h;
  }
  return {};
}

// Runs the hand-over of command in a child with `path_env` as PATH; what the
// started program printed, or the failure message ExecHandOver returned.
// What the child wrote into the pipe, to its end; both ends closed after.
std::string ReadToEnd(int (&pipe_ends)[2]) {
  close(pipe_ends[1]);
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  return got;
}

std::string HandOverOutput(const std::string& command, const std::string& self_path, const std::string& path_env) {
  int out[2];
  if (pipe(out) < 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    setenv("PATH", path_env.c_str(), 1);
    std::string message = ExecHandOver(HandOverFor(command), self_path);
    (void)!write(STDOUT_FILENO, ("FAILED " + message).data(), message.size() + 7);
    _exit(127);
  }
  std::string got = ReadToEnd(out);
  int status = 0;
  waitpid(pid, &status, 0);
  return got;
}

TEST_F(ProcessTest, CommandTailJoinsArgumentsWithSingleBlanks) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  const Case cases[] = {
      {{"dorvane"}, ""},
      {{"dorvane", "1", "2400"}, "1 2400"},
      {{"dorvane", "  1", "2400", "C:\\X.CFG"}, "1 2400 C:\\X.CFG"},
      {{"dorvane", "", "1"}, "1"},
      {{"dorvane", "1", "a  b"}, "1 a  b"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    SystemProcess process(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(process.command_tail(), c.tail);
  }
}

TEST_F(ProcessTest, TodayIsMonthDayYear) {
  char* argv[] = {const_cast<char*>("dorvane")};
  SystemProcess process(1, argv);
  FILE* date = popen("date +%m-%d-%Y", "r");
  ASSERT_NE(date, nullptr);
  char expected[32] = {};
  ASSERT_NE(fgets(expected, sizeof expected, date), nullptr);
  pclose(date);
  EXPECT_EQ(process.today() + "\n", expected);
}

TEST_F(ProcessTest, ShellRunsWithTheTerminalGivenBack) {
  char* argv[] = {const_cast<char*>("dorvane")};
  SystemProcess process(1, argv);
  std::string events;
  process.set_terminal_hooks([&] { events += "suspend "; }, [&] { events += "resume"; });
  std::string marker = path("ran");
  setenv("SHELL", script("myshell", "sleep 0.2; echo yes > " + marker).c_str(), 1);
  process.shell();
  EXPECT_EQ(events, "suspend resume");
  std::ifstream in(marker);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "yes");  // shell() returned after the shell had finished
}

// A $SHELL that cannot be started gives /bin/sh, and the user is told why.
TEST_F(ProcessTest, ShellFallsBackToBinShWhenShellCannotStart) {
  char* argv[] = {const_cast<char*>("dorvane")};
  SystemProcess process(1, argv);
  std::string events;
  process.set_terminal_hooks([&] { events += "suspend "; }, [&] { events += "resume"; });
  std::string marker = path("ran");
  std::ofstream(path("typed")) << "echo fallback > " << marker << "\n";
  setenv("SHELL", path("no-such-shell").c_str(), 1);

  // /bin/sh reads its commands from standard input: what the user types.
  int saved_in = dup(STDIN_FILENO), saved_err = dup(STDERR_FILENO);
  FILE* typed = fopen(path("typed").c_str(), "r");
  FILE* err = fopen(path("stderr").c_str(), "w");
  ASSERT_TRUE(typed && err);
  dup2(fileno(typed), STDIN_FILENO);
  dup2(fileno(err), STDERR_FILENO);
  process.shell();
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_in);
  close(saved_err);
  fclose(typed);
  fclose(err);

  EXPECT_EQ(events, "suspend resume");
  std::string word;
  std::ifstream(marker) >> word;
  EXPECT_EQ(word, "fallback");
  std::string told;
  std::getline(std::ifstream(path("stderr")), told);
  EXPECT_EQ(told, "dorvane: cannot start the shell " + path("no-such-shell") +
                      " (SHELL): No such file or directory; starting /bin/sh instead.");
}

// The program word names the sibling; the rest of the command reaches it as
// one argument, byte for byte: runs of blanks, leading and trailing ones.
TEST_F(ProcessTest, HandOverGivesTheSiblingTheRestOfTheCommandWhole) {
  fs::create_directory(path("bin"));
  fs::create_directory(path("path"));
  std::string self = path("bin/dorvane");
  script("bin/zaxcon", "for a in \"$@\"; do echo \"<$a>\"; done");
  script("path/zaxinfo", "for a in \"$@\"; do echo \"<$a>\"; done");
  script("bin/zaxset", "echo \"[$0] $#\"; for a in \"$@\"; do echo \"<$a>\"; done");
  struct Case {
    std::string command;
    std::string output;
  };
  const Case cases[] = {
      {"ZAXCON.EXE ::1 2400 C:\\DATA\\GAME", "<::1 2400 C:\\DATA\\GAME>\n"},
      {"zaxcon.exe ::1  2400 my  board.cfg", "<::1  2400 my  board.cfg>\n"},
      {"ZAXCON.EXE ::1 2400  lead and trail  ", "<::1 2400  lead and trail  >\n"},
      {"ZAXINFO.EXE ::1 2400 X", "<::1 2400 X>\n"},  // not beside dorvane: from PATH
      {"ZAXSET.EXE ::", "[" + path("bin/zaxset") + "] 1\n<::>\n"},
      {"ZAXSET.EXE", "[" + path("bin/zaxset") + "] 0\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(HandOverOutput(c.command, self, path("path")), c.output) << c.command;
}

// Shell characters and blanks in the folder dorvane lies in and in the
// command: the sibling is found and started directly, nothing interpreted.
TEST_F(ProcessTest, HandOverNeverGoesThroughAShell) {
  std::string touched = path("touched");
  std::string folder = path("my bin; $(touch " + touched + ") | `touch " + touched + "` & x");
  fs::create_directories(folder);
  script(folder.substr(dir_.size() + 1) + "/zaxcon", "for a in \"$@\"; do echo \"<$a>\"; done");
  std::string self = folder + "/dorvane";
  const std::string commands[] = {
      "::1 2400 /data dir/BBS; touch " + touched,
      "::$(touch " + touched + ")|x;y>z `touch " + touched + "`",
      "::$HOME ~ \"a b\" 'q' * > out",
  };
  for (const std::string& c : commands)
    EXPECT_EQ(HandOverOutput("ZAXCON.EXE " + c, self, path("empty")), "<" + c + ">\n");
  EXPECT_FALSE(fs::exists(touched));
  EXPECT_FALSE(fs::exists(path("z")) || fs::exists(folder + "/z") || fs::exists("z") || fs::exists("out"));
}

// How return_to_dorvane ends in a tool whose environment holds `record`
// (DORVANE_ARGV, or none): "end" when it just ends, else the hand-over's
// program and arguments. Run in a child, for the record is read once a process.
std::string ToolEnding(const std::optional<std::string>& record, const std::string& command_line) {
  int out[2];
  if (pipe(out) < 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (record)
      setenv("DORVANE_ARGV", record->c_str(), 1);
    else
      unsetenv("DORVANE_ARGV");
    std::string told;
    char* tool[] = {const_cast<char*>("zaxset")};
    try {
      SystemProcess(1, tool).return_to_dorvane(command_line);
    } catch (const ProgramEnd& end) {
      told = "end " + std::to_string(end.exit_code);
    } catch (const HandOver& h) {
      told = h.program;
      for (const std::string& a : h.arguments) told += "|" + a;
    }
    if (getenv("DORVANE_ARGV")) told += " (record still there)";
    (void)!write(out[1], told.data(), told.size());
    _exit(0);
  }
  std::string got = ReadToEnd(out);
  waitpid(pid, nullptr, 0);
  return got;
}

// A tool that dorvane started (its parent left the record) just ends:
// dorvane goes on. Started by hand, or with a record some other process left
// or a garbled one, it starts dorvane with the command line's words.
TEST_F(ProcessTest, ToolStartedByDorvaneJustEnds) {
  char* argv[] = {const_cast<char*>("dorvane"), const_cast<char*>("--log"), const_cast<char*>("a  b.log"),
                  const_cast<char*>("1"), const_cast<char*>("2400")};
  std::string entry = DorvaneArgumentsForChild(5, argv);
  ASSERT_EQ(entry.rfind("DORVANE_ARGV=", 0), 0u) << entry;
  std::string record = entry.substr(entry.find('=') + 1);
  struct Case {
    std::optional<std::string> record;
    std::string ending;
  };
  const Case cases[] = {
      {record, "end 0"},
      {std::nullopt, "DORVANE.EXE|1|2400|my|board.cfg"},
      {"1" + record, "DORVANE.EXE|1|2400|my|board.cfg"},    // another process's id
      {record + " zz", "DORVANE.EXE|1|2400|my|board.cfg"},  // garbled
  };
  for (const Case& c : cases) EXPECT_EQ(ToolEnding(c.record, "1  2400 my board.cfg"), c.ending) << c.ending;
}

// What a started child has of ours: the standard three (or, given an output,
// that output for both and nothing to read), none of our other descriptors,
// our environment with the extra entries; its end wakes end_fd.
TEST_F(ProcessTest, ChildGetsOnlyItsDescriptorsAndItsEndIsSeen) {
  int leaked = open("/dev/null", O_RDONLY);  // without close-on-exec: the child must not see it either
  ASSERT_GE(leaked, 0);
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  // Neither is close-on-exec; both must be gone in the child all the same.
  std::string tool = script("tool",
                            "for n in \"$@\"; do [ -e /proc/$$/fd/$n ] && echo \"has $n\"; done; "
                            "echo \"[$EXTRA]\"; read x && echo read; echo to-stderr >&2; exit 3");
  const std::vector<std::string> ours = {std::to_string(leaked), std::to_string(output[0]), "0", "1", "2"};
  Child child;
  ASSERT_EQ(StartChild(tool, ours, {"EXTRA=a b"}, output[1], child), 0);
  close(output[1]);
  ASSERT_GE(child.end_fd, 0);
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = read(output[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  close(output[0]);
  pollfd end{child.end_fd, POLLIN, 0};
  ASSERT_EQ(poll(&end, 1, 30000), 1);  // a generous deadline: it has ended, or soon will
  int status = ReapChild(child);
  close(leaked);
  EXPECT_EQ(got, "has 0\nhas 1\nhas 2\n[a b]\nto-stderr\n");
  EXPECT_EQ(ChildEndText("tool", status), "tool ended with status 3.");
  EXPECT_EQ(child.pid, -1);
  EXPECT_EQ(child.end_fd, -1);
}

TEST_F(ProcessTest, ChildEndTextNamesTheSignalOrStatus) {
  struct Case {
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"exit 0", ""},
      {"exit 1", "zaxset ended with status 1."},
      {"kill -9 $$", "zaxset ended on signal 9."},
      {"kill -SEGV $$", "zaxset ended on signal 11."},
  };
  for (const Case& c : cases) {
    Child child;
    ASSERT_EQ(StartChild(script("t", c.body), {}, {}, -1, child), 0);
    EXPECT_EQ(ChildEndText("zaxset", ReapChild(child)), c.text) << c.body;
  }
  Child none;
  EXPECT_EQ(StartChild(path("no-such-program"), {}, {}, -1, none), ENOENT);
}

TEST_F(ProcessTest, HandOverThatCannotStartSaysWhy) {
  std::string message = ExecHandOver(HandOverFor("NOSUCH.EXE ::1 2400"), path("dorvane"));
  EXPECT_NE(message.find("NOSUCH.EXE"), std::string::npos) << message;
  EXPECT_NE(message.find("nosuch"), std::string::npos) << message;
  EXPECT_FALSE(ExecHandOver(HandOver{}, path("dorvane")).empty());
  std::ofstream(path("notexec")) << "x";
  message = ExecHandOver(HandOverFor(path("notexec") + " a"), path("dorvane"));
  EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
}

}  // namespace
}  // namespace dorvane
