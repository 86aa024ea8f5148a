// dorvane's own options before the port, and the command tail behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "startup/command_options.h"

namespace dorvane {
namespace {

TEST(CommandOptions, AreTakenBeforeThePortAndLeaveTheRestAsTheTail) {
  struct Case {
    std::vector<std::string> args;  // after the program's name
    std::string log, raw_log, tail, error;
  };
  const Case cases[] = {
      {{"1", "2400"}, "", "", "1 2400", ""},
      {{"--log", "a.txt", "1", "2400", "my  board.cfg"}, "a.txt", "", "1 2400 my  board.cfg", ""},
      {{"--log-raw", "a.raw", "--log", "a.txt", "::1", "2400"}, "a.txt", "a.raw", "::1 2400", ""},
      {{"--log", "a.txt"}, "a.txt", "", "", ""},  // start-up's usage screen shows "DORVANE "
      {{"--", "--log", "2400"}, "", "", "--log 2400", ""},
      {{"1", "--log", "x"}, "", "", "1 --log x", ""},  // options come only before the port
      {{"--log"}, "", "", "", "--log needs a file name"},
      {{"--log", "", "1", "2400"}, "", "", "", "--log needs a file name"},
      {{"--logs", "x", "1", "2400"}, "", "", "", "unknown option --logs"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"dorvane"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    const CommandOptions options = ParseCommandOptions(static_cast<int>(argv.size()), argv.data());
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(options.error, c.error) << what;
    if (!c.error.empty()) continue;
    EXPECT_EQ(options.log_path, c.log) << what;
    EXPECT_EQ(options.raw_log_path, c.raw_log) << what;
    SystemProcess process(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), options.first_argument);
    EXPECT_EQ(process.command_tail(), c.tail) << what;
  }
}

}  // namespace
}  // namespace dorvane
