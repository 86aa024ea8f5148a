#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "platform/run_time_error.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dorvane_process_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* shell = getenv("SHELL");
    had_shell_ = shell != nullptr;
    if (shell) old_shell_ = shell;
  }
  void TearDown() override {
    if (had_shell_)
      setenv("SHELL", old_shell_.c_str(), 1);
    else
      unsetenv("SHELL");
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string script(const std::string& name, const std::string& body) const {
    std::ofstream(path(name)) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path(name), fs::perms::owner_all);
    return path(name);
  }

  std::string dir_;
  bool had_shell_ = false;
  std::string old_shell_;
};

// Runs ExecHandOver in a child with `path_env` as PATH; what the started
// program printed, or the failure message ExecHandOver returned.
std::string HandOverOutput(const std::string& command, const std::string& self_path, const std::string& path_env) {
  int out[2];
  if (pipe(out) < 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    setenv("PATH", path_env.c_str(), 1);
    std::string message = ExecHandOver(command, self_path);
    (void)!write(STDOUT_FILENO, ("FAILED " + message).data(), message.size() + 7);
    _exit(127);
  }
  close(out[1]);
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got;
}

TEST_F(ProcessTest, CommandTailJoinsArgumentsWithSingleBlanks) {
  struct Case { std::vector<std::string> args; std::string tail; };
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

TEST_F(ProcessTest, HandOverStartsTheSiblingWithPlainArguments) {
  fs::create_directory(path("bin"));
  fs::create_directory(path("path"));
  std::string self = path("bin/dorvane");
  fs::copy_file("/bin/echo", path("bin/zaxcon"));
  fs::copy_file("/bin/echo", path("path/zaxinfo"));
  script("bin/zaxset", "echo \"[$0]\"; for a in \"$@\"; do echo \"<$a>\"; done");
  std::string touched = path("touched");
  struct Case { std::string command; std::string output; };
  const Case cases[] = {
      {"ZAXCON.EXE ::1 2400 C:\\DATA\\GAME", "::1 2400 C:\\DATA\\GAME\n"},
      {"zaxcon.exe ::1  2400", "::1 2400\n"},
      {"ZAXINFO.EXE ::1 2400 X", "::1 2400 X\n"},  // not beside dorvane: from PATH
      {"ZAXCON.EXE a;b | c $(touch " + touched + ") `x` > out", "a;b | c $(touch " + touched + ") `x` > out\n"},
      {"ZAXSET.EXE ::1 'q' \"r\" *", "[" + path("bin/zaxset") + "]\n<::1>\n<'q'>\n<\"r\">\n<*>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(HandOverOutput(c.command, self, path("path")), c.output) << c.command;
  EXPECT_FALSE(fs::exists(touched));
  EXPECT_FALSE(fs::exists(path("bin/out")) || fs::exists("out"));
}

// Shell characters and blanks in the folder dorvane lies in and in the
// command's words: the sibling is found and started directly, each word one
// argument, nothing interpreted.
TEST_F(ProcessTest, HandOverNeverGoesThroughAShell) {
  std::string touched = path("touched");
  std::string folder = path("my bin; $(touch " + touched + ") | `touch " + touched + "` & x");
  fs::create_directories(folder);
  script(folder.substr(dir_.size() + 1) + "/zaxcon", "for a in \"$@\"; do echo \"<$a>\"; done");
  std::string self = folder + "/dorvane";
  struct Case { std::string command, output; };
  const Case cases[] = {
      {"ZAXCON.EXE ::1 2400 /data dir/BBS; touch " + touched,
       "<::1>\n<2400>\n</data>\n<dir/BBS;>\n<touch>\n<" + touched + ">\n"},
      {"ZAXCON.EXE ::$(touch " + touched + ")|x;y>z", "<::$(touch>\n<" + touched + ")|x;y>z>\n"},
      {"ZAXCON.EXE ::$HOME ~ \"a b\"", "<::$HOME>\n<~>\n<\"a>\n<b\">\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(HandOverOutput(c.command, self, path("empty")), c.output) << c.command;
  EXPECT_FALSE(fs::exists(touched));
  EXPECT_FALSE(fs::exists(path("z")) || fs::exists(folder + "/z") || fs::exists("z"));
}

TEST_F(ProcessTest, HandOverThatCannotStartSaysWhy) {
  std::string message = ExecHandOver("NOSUCH.EXE ::1 2400", path("dorvane"));
  EXPECT_NE(message.find("NOSUCH.EXE"), std::string::npos) << message;
  EXPECT_NE(message.find("nosuch"), std::string::npos) << message;
  EXPECT_FALSE(ExecHandOver("   ", path("dorvane")).empty());
  std::ofstream(path("notexec")) << "x";
  message = ExecHandOver(path("notexec") + " a", path("dorvane"));
  EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
}

}  // namespace
}  // namespace dorvane
