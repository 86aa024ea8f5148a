/*
 * Feeds tables of argument vectors to ParseCommandOptions and checks the flags, values and error
 * text that come back. The same arguments then go to SystemProcess together with first_operand,
 * the parser's result that says where the operands begin. command_tail() must give those operands
 * joined by single spaces, so a wrong first_operand shows up as a wrong tail. Rows that expect an
 * error stop after the error text in the two later tests.
 */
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
  // A lone "--" ends the options and is itself left out of the tail, so the "--help" after it is
  // an operand. An unknown option such as "--bogus" is no error here: it becomes the first
  // operand.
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
    // The pointers borrow from the strings in c.args, which outlive both calls below; the cast is
    // there because argv takes char* and not const char*.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    CommandOptions o = ParseCommandOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.help, c.help) << c.args.back();
    EXPECT_EQ(o.version, c.version) << c.args.back();
    EXPECT_EQ(o.error, "");
    // The two blanks inside "my  board.cfg" must survive, which shows that the arguments are
    // joined as they are and never split again.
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
    // The other columns of an error row are only fillers, so they are not compared.
    if (!c.error.empty()) continue;
    EXPECT_EQ(o.log_path, c.log) << what;
    EXPECT_EQ(o.raw_log_path, c.raw_log) << what;
    EXPECT_EQ(SystemProcess(static_cast<int>(argv.size()), argv.data(), o.first_operand).command_tail(), c.tail)
        << what;
  }
}

TEST(CommandOptions, TheCallOptionsTakeTheirValuesOrSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string name, dial, init, tail, error;
    int redials, delay;
  };
  // 100 lies one above the top of the redial range, and "-5" is taken as the value of
  // --redial-delay, not as another option. The first row gives a delay of 0, which is accepted;
  // the second gives neither number and expects -1 for both, so "not given" stays distinct from 0.
  const Case cases[] = {
      {{"dorvane", "--name", "Alpha BBS", "--dial", "5551234", "--redial", "4", "--redial-delay", "0", "/dev/ttyS0",
        "2400"},
       "Alpha BBS", "5551234", "(none)", "/dev/ttyS0 2400", "", 4, 0},
      {{"dorvane", "--modem-init", "", "--dial", "ATDP1", "1", "2400"}, "", "ATDP1", "", "1 2400", "", -1, -1},
      {{"dorvane", "--dial", "1", "--redial", "100", "1", "2400"}, "", "", "", "", "--redial takes a whole number from 0 to 99, not \"100\"", 0, 0},
      {{"dorvane", "--dial", "1", "--redial-delay", "-5", "1", "2400"}, "", "", "", "",
       "--redial-delay takes a whole number from 0 to 3600, not \"-5\"", 0, 0},
      {{"dorvane", "--redial", "3", "1", "2400"}, "", "", "", "", "--modem-init, --redial and --redial-delay go with --dial", 0, 0},
      {{"dorvane", "--name"}, "", "", "", "", "--name needs a value", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    CommandOptions o = ParseCommandOptions(static_cast<int>(argv.size()), argv.data());
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(o.error, c.error) << what;
    if (!c.error.empty()) continue;
    EXPECT_EQ(o.board_name, c.name) << what;
    EXPECT_EQ(o.dial, c.dial) << what;
    // modem_init is an optional: "(none)" stands for an option that was not given, while
    // --modem-init "" yields a value that is present but empty. The first two rows cover one each.
    EXPECT_EQ(o.modem_init.value_or("(none)"), c.init) << what;
    EXPECT_EQ(o.redials, c.redials) << what;
    EXPECT_EQ(o.redial_delay_seconds, c.delay) << what;
    EXPECT_EQ(SystemProcess(static_cast<int>(argv.size()), argv.data(), o.first_operand).command_tail(), c.tail)
        << what;
  }
}

}  // namespace
}  // namespace dorvane
