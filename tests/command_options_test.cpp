#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/process.h"
#include "startup/command_options.h"

namespace dorvane {
namespace {

// dorvane's own options come before the port; the command tail that the
// usage screen and the sibling tools see starts after them.
TEST(CommandOptions, OwnOptionsBeforeThePortAndTheTailAfterThem) {
  struct Case {
    std::vector<std::string> args;
    bool help, version;
    std::string tail;
  };
  const Case cases[] = {
      {{"dorvane"}, false, false, ""},
      {{"dorvane", "--help"}, true, false, ""},
      {{"dorvane", "-h"}, true, false, ""},
      {{"dorvane", "--version"}, false, true, ""},
      {{"dorvane", "1", "2400", "--help"}, false, false, "1 2400 --help"},  // a file named --help
      {{"dorvane", "--", "--help", "2400"}, false, false, "--help 2400"},
      {{"dorvane", "--bogus", "2400"}, false, false, "--bogus 2400"},  // the port, as typed
      {{"dorvane", "--version", "1", "2400", "my  board.cfg"}, false, true, "1 2400 my  board.cfg"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    CommandOptions o = ParseCommandOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.help, c.help) << c.args.back();
    EXPECT_EQ(o.version, c.version) << c.args.back();
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(SystemProcess(static_cast<int>(argv.size()), argv.data(), o.first_operand).command_tail(), c.tail);
  }
}

TEST(CommandOptions, TheLogsTakeTheirFileNames) {
  struct Case {
    std::vector<std::string> args;
    std::string log, raw_log, tail, error;
  };
  const Case cases[] = {
      {{"dorvane", "--log", "a.txt", "1", "2400", "my  board.cfg"}, "a.txt", "", "1 2400 my  board.cfg", ""},
      {{"dorvane", "--log-raw", "a.raw", "--log", "a.txt", "::1", "2400"}, "a.txt", "a.raw", "::1 2400", ""},
      {{"dorvane", "--log", "a.txt"}, "a.txt", "", "", ""},       // start-up's usage screen follows
      {{"dorvane", "1", "--log", "x"}, "", "", "1 --log x", ""},  // only before the port
      {{"dorvane", "--log"}, "", "", "", "--log needs a value"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    CommandOptions o = ParseCommandOptions(static_cast<int>(argv.size()), argv.data());
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(o.error, c.error) << what;
    if (!c.error.empty()) continue;
    EXPECT_EQ(o.log_path, c.log) << what;
    EXPECT_EQ(o.raw_log_path, c.raw_log) << what;
    EXPECT_EQ(SystemProcess(static_cast<int>(argv.size()), argv.data(), o.first_operand).command_tail(), c.tail)
        << what;
  }
}

}  // namespace
}  // namespace dorvane
