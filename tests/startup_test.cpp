/*
 * Drives the program's start on an in-process rig whose fake process supplies the command tail.
 * One test reads the fields SplitCommandLine leaves in the session; the others run StartUp on a
 * rig with nothing open and judge how it ended and what the screen shows. The tail has to be set
 * before the call that reads it. A start that succeeds does not return: it reaches the main loop
 * and ends as Deadlock once the rig has no keys or steps left to give.
 */
#include <gtest/gtest.h>

#include "platform/base/run_time_error.h"
#include "program/program_entry.h"
#include "startup/start_up.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

TEST(SplitCommandLine, PortSpeedAndConfigurationName) {
  struct Case {
    const char* tail;
    int incomplete;
    const char* port;
    const char* speed;
    const char* config;
  };
  // Blanks before and between port and speed are skipped, but just one blank ends the speed, so a
  // second one stays in the configuration name, as in " x.cfg". A tab separates nothing: "2\t2400"
  // is one word. A lone word lands in the speed and leaves the port empty, which counts as
  // incomplete.
  const Case cases[] = {
      {"2 2400", 0, "2", "2400", "DORVANE.CFG"},
      {"2     2400", 0, "2", "2400", "DORVANE.CFG"},
      {"  2 2400   ", 0, "2", "2400", "DORVANE.CFG"},
      {"2 2400 C:\\DATA\\MY.CFG", 0, "2", "2400", "C:\\DATA\\MY.CFG"},
      {"2 2400  x.cfg", 0, "2", "2400", " x.cfg"},
      {"2 2400 /home/a b/my.cfg", 0, "2", "2400", "/home/a b/my.cfg"},
      {"com1 Fast mixed.Cfg", 0, "com1", "Fast", "mixed.Cfg"},
      {"", 1, "", "", "DORVANE.CFG"},
      {"2", 1, "", "2", "DORVANE.CFG"},
      {"2\t2400", 1, "", "2\t2400", "DORVANE.CFG"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.process->tail = c.tail;
    SplitCommandLine(rig.s);
    EXPECT_EQ(rig.s.CommandLineIncomplete, c.incomplete) << c.tail;
    EXPECT_EQ(rig.s.ComPortText, c.port) << c.tail;
    EXPECT_EQ(rig.s.BaudRateText, c.speed) << c.tail;
    EXPECT_EQ(rig.s.ConfigFileName, c.config) << c.tail;
  }
}

TEST(StartUp, IncompleteCommandLineShowsTheUsageScreen) {
  for (const char* tail : {"", "2", "2\t2400"}) {
    Rig rig(false);
    rig.process->tail = tail;
    Outcome out = rig.run([&] { StartUp(rig.s); });
    EXPECT_EQ(out.ending, Ending::ProgramEnd);
    std::string bytes = rig.take_screen_bytes();
    // The tail is echoed exactly as typed, tab included.
    EXPECT_NE(bytes.find("\x1b[8;15H\x1b[0;37;40mDORVANE " + std::string(tail) + "\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[4;2H\x1b[1;37;40mCommand line Parameters are needed for this program to work:\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("\x1b[10;1HReturning you to DOS\r\n"), std::string::npos);
    EXPECT_EQ(rig.p.console.display().row, 15);
    EXPECT_EQ(rig.p.console.display().column, 1);
    EXPECT_EQ(rig.sent, "");
  }
}

TEST(StartUp, WithoutAnAnsiDriverShowsThePlainFailureScreen) {
  Rig rig(false);
  rig.p.console.set_ansi_driver(false);
  // A complete tail, so that the missing driver is the one reason left for the program to end.
  rig.process->tail = "2 2400";
  Outcome out = rig.run([&] { StartUp(rig.s); });
  EXPECT_EQ(out.ending, Ending::ProgramEnd);
  EXPECT_EQ(rig.row(1).substr(0, 28), "On-Line Dorvane: HALYX v0.60");
  EXPECT_EQ(rig.row(3).substr(0, 20), "ANSI was not detecte");
  EXPECT_EQ(rig.row(6).substr(0, 20), "Returning you to DOS");
  EXPECT_EQ(rig.p.console.display().row, 13);
}

TEST(StartUp, OpensTheLineAndShowsTheMainScreen) {
  Rig rig(false);
  const TempDir dir;
  const std::string cfg = dir.file("DORVANE.CFG");
  FILE* f = fopen(cfg.c_str(), "wb");
  fputs("C:\\DATA\\ ;path\r\n", f);
  fclose(f);
  rig.process->tail = "/dev/pts/9 2400 " + cfg;
  std::string opened;
  // The capture copies the rig's own open_link before the assignment replaces it, so inner still
  // hands out the fake line and does not call itself.
  rig.p.open_link = [&, inner = rig.p.open_link](const std::string& s) {
    opened = s;
    return inner(s);
  };
  Outcome out = rig.run([&] { StartUp(rig.s); });
  EXPECT_EQ(out.ending, Ending::Deadlock);  // idle in the main loop
  EXPECT_EQ(opened, "COM/dev/pts/9:2400,N,8,1,DT");
  EXPECT_EQ(rig.s.FilesInUse[2], opened);
  // The text is cut at the semicolon and the blank before it stays.
  EXPECT_EQ(rig.s.ConfigText(1), "C:\\DATA\\ ");
  std::string bytes = rig.take_screen_bytes();
  EXPECT_NE(bytes.find("\x1b[2h"), std::string::npos);
  EXPECT_NE(bytes.find("PRESS [ALT]-[Z] FOR KEY COMMANDS.\r\n"), std::string::npos);
  EXPECT_EQ(rig.row(1).substr(25, 28), "On-Line Dorvane: HALYX v0.60");
}

// A board slow to answer: while the connect waits, row 3 names it; once
// the line is open every row is as after a connect that stood at once.
// Alt-X during the wait ends the program as Alt-X does, nothing opened.
TEST(StartUp, ABoardSlowToAnswerIsNamedWhileAltXCanEndTheWait) {
  const TempDir dir;
  const std::string cfg = dir.file("DORVANE.CFG");
  FILE* f = fopen(cfg.c_str(), "wb");
  fclose(f);
  struct Run {
    std::vector<std::string> rows;
    std::string row3_while_waiting;
    Outcome out;
    bool opened = false;
  };
  // slow: the connect is waited for; alt_x: typed during that wait.
  auto start = [&](bool slow, bool alt_x) {
    Rig rig(false);
    rig.process->tail = "bbs.example:23 2400 " + cfg;
    Run run;
    // Stands in for a connect that takes time: the wait happens inside the open, before the link
    // is handed back. When Alt-X ends the program, wait() is left by the ProgramEnd exception, so
    // opened stays false.
    rig.p.open_link = [&, inner = rig.p.open_link](const std::string& s) {
      if (slow) {
        rig.p.connect_waits.connecting("bbs.example port 23");
        run.row3_while_waiting = rig.row(3);
        // The length is given because the key starts with a zero byte; without it the string would
        // be empty.
        if (alt_x) rig.keys->push(std::string("\0\x2d", 2));
        rig.p.connect_waits.wait(-1, 10);
      }
      run.opened = true;
      return inner(s);
    };
    run.out = rig.run([&] { StartUp(rig.s); });
    // The rows are copied out here because the rig and its console are gone once the lambda
    // returns.
    for (int r = 1; r <= 25; ++r) run.rows.push_back(rig.row(r));
    return run;
  };
  Run at_once = start(false, false), slow = start(true, false), ended = start(true, true);
  EXPECT_EQ(slow.row3_while_waiting.substr(0, 38), "Connecting to bbs.example port 23. . .");
  EXPECT_EQ(slow.out.ending, Ending::Deadlock);  // idle in the main loop
  EXPECT_EQ(slow.rows, at_once.rows);
  EXPECT_EQ(ended.out.ending, Ending::ProgramEnd);
  EXPECT_FALSE(ended.opened);
  // The vector counts from 0 and the screen from 1, so index 23 is row 24.
  EXPECT_EQ(ended.rows[23].substr(0, 21), "Returning to DOS. . .");  // scrolled up by its line end
}

}  // namespace
}  // namespace dorvane::testing
