#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/links/held_line.h"
#include "startup/error_handler.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

const std::string kExit = "\r\r\n\x1b[25;1H\x1b[0;37;40m" + std::string(79, ' ') +
                          "\x1b[25;1H\x1b[0;37;40mReturning to DOS. . .\r\n";

TEST(ErrorHandler, FileNotFoundListsTheFilesInCapitals) {
  Rig rig;
  rig.s.FilesInUse[2] = "c:\\dorvane\\my.cfg";
  rig.s.FilesInUse[3] = "data\\alpha.zax";
  EXPECT_EQ(rig.run([&] { ErrorHandler(rig.s, 53); }).ending, Ending::ProgramEnd);
  EXPECT_EQ(rig.take_screen_bytes(),
            "\x1b[1;31;40m\x1b[3;5HA FILE WAS NOT FOUND!\r\n"
            "\x1b[0;37;40m\x1b[5;5HCurrent File(s): CONS:\r\n"
            "\x1b[6;22HC:\\DORVANE\\MY.CFG\r\n"
            "\x1b[7;22HDATA\\ALPHA.ZAX\r\n" +
                kExit);
  EXPECT_TRUE(rig.line_closed);
}

TEST(ErrorHandler, GeneralScreenShowsTheNumberAndTheFilesAsStored) {
  Rig rig;
  rig.s.TitleBar = "[title]";
  rig.s.FilesInUse[2] = "COM2:2400,N,8,1,DT";
  // Entry 3 empty: entry 4 is never listed.
  rig.s.FilesInUse[4] = "never";
  EXPECT_EQ(rig.run([&] { ErrorHandler(rig.s, 24); }).ending, Ending::ProgramEnd);
  EXPECT_EQ(rig.take_screen_bytes(),
            "\x1b[1;37;40m\x1b[2J[title]\r\n"
            "\x1b[1;31;40m\x1b[3;5HAN ERROR WAS ENCOUNTERED!!\r\n"
            "\x1b[0;37;40m"
            "\x1b[4;10HERROR CODE: 24  at line \r\n"
            "\x1b[5;10H   FILE(S): CONS:\r\n"
            "\x1b[6;22HCOM2:2400,N,8,1,DT\r\n" +
                kExit);
}

TEST(ErrorHandler, GeneralScreenEndsWithTheDeviceText) {
  Rig rig;
  rig.s.ErrorDeviceText = "A:";
  rig.run([&] { ErrorHandler(rig.s, 71); });
  EXPECT_NE(rig.take_screen_bytes().find("\x1b[4;10HERROR CODE: 71  at line A:\r\n"), std::string::npos);
}

TEST(ErrorHandler, BadFileNameAndDeviceUnavailableEndWithoutTheExitSequence) {
  struct Case {
    int number;
    const char* heading;
  };
  for (const Case& c : {Case{64, "Error Type: 64 [BAD FILE NAME]"}, Case{68, "Error Type: 68 [DEVICE UNAVAILABLE]"}}) {
    Rig rig;
    EXPECT_EQ(rig.run([&] { ErrorHandler(rig.s, c.number); }).ending, Ending::ProgramEnd);
    std::string bytes = rig.take_screen_bytes();
    EXPECT_NE(bytes.find(std::string("\x1b[3;1H\x1b[1;37;40m") + c.heading + "\r\n"), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\x1b[16;1H\x1b[0;37;40mReturning you to DOS"));
    EXPECT_EQ(bytes.find("Returning to DOS"), std::string::npos);
    EXPECT_EQ(rig.p.console.display().row, 17);
    EXPECT_TRUE(rig.line_closed);
  }
}

TEST(ErrorHandler, BadFileNameScreenListsTheSelections) {
  Rig rig;
  rig.run([&] { ErrorHandler(rig.s, 64); });
  std::string bytes = rig.take_screen_bytes();
  EXPECT_NE(bytes.find("\x1b[8;10H\x1b[0;37;40mBaud Rates: 75,110,150,300,600,1200,1800,4800,9600,19200,\r\n"
                       "\x1b[9;22H\x1b[0;37;40m38400,57600 AND 115200\r\n"
                       "\x1b[11;10H\x1b[0;37;40mCom Ports: 1,2,3,4\r\n"),
            std::string::npos);
}

// Each screen that ends the program leaves one line for standard error: the
// error's own cause, or what its number means and the last file in use.
TEST(ErrorHandler, EveryEndingScreenLeavesTheCauseLine) {
  struct Case {
    int number;
    const char* cause;
    const char* file3;
    const char* line;
  };
  const Case cases[] = {
      {53, "configuration file X.CFG: No such file or directory", "",
       "dorvane: configuration file X.CFG: No such file or directory (error 53)"},
      {64, "speed \"2000\": use 75 ... 57600", "", "dorvane: speed \"2000\": use 75 ... 57600 (error 64)"},
      {68, "/dev/null: not a serial line", "", "dorvane: /dev/null: not a serial line (error 68)"},
      {152, "h port 23: Connection refused", "", "dorvane: h port 23: Connection refused (error 152)"},
      {61, "", "/data/ALPHA.TMP", "dorvane: disk full (error 61), with /data/ALPHA.TMP"},
      {99, "", "", "dorvane: run-time error 99, with COM1:2400,N,8,1,DT"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.s.FilesInUse[2] = "COM1:2400,N,8,1,DT";
    rig.s.FilesInUse[3] = c.file3;
    Outcome out = rig.run([&] { ErrorHandler(rig.s, c.number, c.cause); });
    EXPECT_EQ(out.ending, Ending::ProgramEnd);
    EXPECT_EQ(out.message, c.line) << c.number;
  }
}

// Below the screen the cause line takes only the rows the screen leaves:
// folded at blanks, and the longest words shortened in their middle when
// folding is not enough.
TEST(CauseLineOnTheTerminal, FitsTheRowsLeftBelowTheScreen) {
  const std::string path = "/home/player/games/dorvane/boards/" + std::string(40, 'x') + "/MYBOARD.CFG";
  struct Case {
    std::string line;
    int width, rows;
    std::string fitted;
  };
  const Case cases[] = {
      {"dorvane: short (error 53)", 80, 1, "dorvane: short (error 53)"},
      {std::string(80, 'a'), 80, 1, std::string(80, 'a')},
      {"dorvane: aaaa bbbb cccc dddd", 15, 2, "dorvane: aaaa\nbbbb cccc dddd"},
      {"dorvane: " + path + " (error 53)", 80, 1,
       "dorvane: /home/player/games/...xxxxxxxxxxxxxxxxxxxxxxxxxx/MYBOARD.CFG (error 53)"},
      {"dorvane: " + path + " (error 53)", 100, 2, "dorvane: " + path + "\n(error 53)"},
      // No name to shorten: the words before the number give way.
      {"dorvane: ssh://board: the board's host key was not accepted: Host key verification failed. (error 155)", 80, 1,
       "dorvane: ssh://board: the board's host key was not accepted: ... (error 155)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FitCauseLine(c.line, c.width, c.rows), c.fitted) << c.line;
  // However long, it never takes more rows than it has, and keeps the ends of the name.
  for (int rows = 1; rows <= 3; ++rows) {
    std::string fitted = FitCauseLine("dorvane: no " + path + std::string(300, 'y') + ".CFG; run zaxset it", 80, rows);
    EXPECT_EQ(std::count(fitted.begin(), fitted.end(), '\n'), rows - 1) << fitted;
    for (size_t at = 0, next; at <= fitted.size(); at = next + 1) {
      next = std::min(fitted.find('\n', at), fitted.size());
      EXPECT_LE(next - at, 80u) << fitted;
    }
    EXPECT_NE(fitted.find("/home"), std::string::npos) << fitted;
    EXPECT_NE(fitted.find("yyy.CFG;"), std::string::npos) << fitted;
    EXPECT_TRUE(fitted.ends_with("run zaxset it")) << fitted;
  }
}

// The rows below each ending screen: the ExitSequence leaves its line on
// row 24 with one blank row above the heading; 64 and 68 stop on row 17.
TEST(CauseLineOnTheTerminal, RowsLeftByEachEndingScreen) {
  struct Case {
    int number;
    int rows;
  };
  for (const Case& c : {Case{53, 1}, Case{61, 1}, Case{64, 7}, Case{68, 7}}) {
    Rig rig;
    rig.s.FilesInUse[2] = "DORVANE.CFG";
    rig.s.TitleBar = std::string(80, '#');
    rig.run([&] {
      // What start-up has drawn: the title bar on row 1, an empty row 2.
      rig.s.Write(rig.s.EscPrefix + "2J" + rig.s.TitleBar + "\r\n\r\n");
      ErrorHandler(rig.s, c.number);
    });
    EXPECT_EQ(RowsForCauseLine(rig.p.console.display()), c.rows) << c.number;
  }
}

// A write that stalls is error 24 on every line; its cause line names what
// stalled: the modem lines on a serial port, else the far side, also once a
// hand-over has wrapped the line. The screen itself is the same for all.
TEST(ErrorHandler, DeviceTimeoutCauseNamesWhatStalledByLineKind) {
  const std::string modem = "dorvane: device timeout: Clear To Send or Data Set Ready stayed missing (error 24), with ";
  const std::string far = "dorvane: device timeout: the far side stopped reading what was sent (error 24), with ";
  struct Case {
    const char* kind;
    bool modem_lines;
    bool handed_over;
    std::string line;
  };
  const Case cases[] = {
      {"serial port", true, false, modem},
      {"pseudo-terminal, telnet or SSH", false, false, far},
      {"serial port after a hand-over", true, true, modem},
      {"pseudo-terminal after a hand-over", false, true, far},
  };
  std::string first_screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Rig rig;
    rig.line->modem_lines = c.modem_lines;
    std::unique_ptr<HeldLine> held;
    if (c.handed_over) {
      auto inner = std::make_unique<FakeLink>();
      inner->modem_lines = c.modem_lines;
      held = std::make_unique<HeldLine>(std::move(inner), "");
      rig.p.link = held.get();
    }
    rig.s.FilesInUse[2] = "COM1:2400,N,8,1,DT";
    Outcome out = rig.run([&] { ErrorHandler(rig.s, 24); });
    EXPECT_EQ(out.message, c.line + "COM1:2400,N,8,1,DT");
    const std::string screen = rig.take_screen_bytes();
    EXPECT_NE(screen.find("\x1b[4;10HERROR CODE: 24  at line \r\n"), std::string::npos);
    if (first_screen.empty()) first_screen = screen;
    EXPECT_EQ(screen, first_screen);
  }
}

TEST(ErrorHandler, AbandonAndDeviceErrorsReturnSilently) {
  for (int number : {150, 57}) {
    Rig rig;
    EXPECT_EQ(rig.run([&] { ErrorHandler(rig.s, number); }).ending, Ending::Returned);
    EXPECT_EQ(rig.take_screen_bytes(), "");
    EXPECT_FALSE(rig.line_closed);
  }
}

}  // namespace
}  // namespace dorvane::testing
