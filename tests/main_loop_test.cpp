#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/prompt_matcher.h"
#include "platform/base/run_time_error.h"
#include "program/run_loop.h"
#include "terminal/main_loop.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

// Runs the main loop until it would block with nothing left to happen.
Outcome RunLoop(Rig& rig, bool show = false) {
  return rig.run([&] { RunMainLoop(rig.s, show); });
}

TEST(MainLoop, UnclaimedKeysGoToTheGameUnchanged) {
  Rig rig;
  for (const std::string& key : {std::string("a"), std::string("\r"), std::string("\x1b"), std::string("\b"),
                                 Ext(68) /* F10 */, Ext(72) /* Up */, Ext(16) /* Alt-Q */})
    rig.keys->push(key);
  EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock);
  EXPECT_EQ(rig.sent, std::string("a\r\x1b\b") + Ext(68) + Ext(72) + Ext(16));
}

// Alt-X pressed while a write waits on a line that takes nothing ends the
// program as the Alt-X key does: the exit screen, the line closed.
TEST(MainLoop, AltXDuringAStuckWriteEndsAsTheKeyDoes) {
  Rig rig;
  rig.keys->push("a");
  rig.line->on_write = [](FakeLink&, std::string_view) { throw ExitKeyPressed{}; };
  EXPECT_EQ(RunLoop(rig).ending, Ending::ProgramEnd);
  EXPECT_TRUE(rig.take_screen_bytes().ends_with("\x1b[25;1H\x1b[0;37;40mReturning to DOS. . .\r\n"));
  EXPECT_TRUE(rig.line_closed);
}

TEST(MainLoop, ReceivedTextIsShownWithItsFirstFormFeedAsAClear) {
  Rig rig;
  rig.line->arrive("one\ftwo\fthree");
  rig.line->arrive("\f");
  RunLoop(rig);
  EXPECT_EQ(rig.take_screen_bytes(), "one\x1b[2Jtwo\fthree\x1b[2J");
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer, "");  // the terminal's text is not kept for the matcher
}

TEST(MainLoop, TextWaitingIsShownBeforeTheKeyOfTheSamePassIsSent) {
  Rig rig;
  std::string screen_when_sent;
  rig.line->arrive("hello");
  rig.keys->push("x");
  rig.line->on_write = [&](FakeLink&, std::string_view) { screen_when_sent = rig.p.console.transcript(); };
  RunLoop(rig);
  EXPECT_EQ(screen_when_sent, "hello");
  EXPECT_EQ(rig.sent, "x");
}

TEST(MainLoop, AHangUpIsToldOnceAndTheTerminalGoesOn) {
  Rig rig;
  rig.line->arrive("bye");
  rig.line->gone = true;
  rig.keys->push("a");
  rig.later([&] { rig.keys->push(Ext(35)); });  // Alt-H still works afterwards
  RunLoop(rig);
  std::string bytes = rig.take_screen_bytes();
  EXPECT_TRUE(bytes.starts_with("bye\r\nConnection closed by the remote system.\r\n")) << bytes;
  EXPECT_EQ(bytes.find("Connection closed", 30), std::string::npos);
  EXPECT_NE(bytes.find("This function has been disabled"), std::string::npos);
}

// A line that refuses writes (a serial line after a hang-up answers every
// write with 57): the refused key is dropped, a key-table entry whose first
// send is refused is not dispatched again, and the terminal goes on.
TEST(MainLoop, KeysTheLineRefusesAreDroppedNotRetried) {
  Rig rig;
  bool refusing = true;
  int refused = 0;
  rig.line->on_write = [&](FakeLink&, std::string_view) {
    if (!refusing) return;
    if (++refused == 10) refusing = false;  // bounds the test should the key be retried
    throw RunTimeError(57);
  };
  rig.keys->push("a");
  rig.keys->push(Ext(65));  // F7: its first send, "C", is refused
  rig.later([&] {
    refusing = false;
    rig.keys->push("b");
  });
  EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock);
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(rig.sent, "aCb");
  EXPECT_EQ(rig.take_screen_bytes(), "");  // 57 is ignored silently
}

// A paste goes out in few writes, but what the board gets, and when the
// user's own keys act, is as if each key were sent alone.
TEST(MainLoop, WaitingOrdinaryKeysShareAWriteUpToAKeyThatActsAlone) {
  const std::string nul(1, '\0');
  const std::string burst(10000, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::vector<std::string> writes;
    const char* shown_between = nullptr;  // on the screen by the second write, not the first
  };
  const Case cases[] = {
      {"Enter and Backspace are ordinary", {"h", "i", "\r", "\b", "!"}, {"hi\r\b!"}},
      {"Esc goes alone", {"a", "b", "\x1b", "c", "d"}, {"ab", "\x1b", "cd"}},
      {"the NUL key goes alone", {"a", "b", nul, "c", "d"}, {"ab", nul, "cd"}},
      {"an unclaimed extended key goes alone", {"a", "b", Ext(68), "c", "d"}, {"ab", Ext(68), "cd"}},
      {"a claimed key is dispatched between", {"a", "b", Ext(35) /* Alt-H */, "c", "d"}, {"ab", "cd"}, "disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    for (const std::string& key : c.keys) rig.keys->push(key);
    std::vector<std::string> writes, screens;
    rig.line->on_write = [&](FakeLink&, std::string_view bytes) {
      writes.emplace_back(bytes);
      screens.push_back(rig.p.console.transcript());
    };
    EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock);
    EXPECT_EQ(writes, c.writes);
    if (c.shown_between && screens.size() == 2) {
      EXPECT_EQ(screens[0].find(c.shown_between), std::string::npos);
      EXPECT_NE(screens[1].find(c.shown_between), std::string::npos);
    }
  }

  Rig rig;
  for (char key : burst) rig.keys->push(std::string(1, key));
  size_t writes = 0;
  rig.line->on_write = [&](FakeLink&, std::string_view) { ++writes; };
  RunLoop(rig);
  EXPECT_EQ(rig.sent, burst);
  EXPECT_LE(writes, 10u);
}

TEST(MainLoop, AltHWritesItsMessageAndSendsNothing) {
  Rig rig;
  rig.keys->push(Ext(35));
  RunLoop(rig);
  EXPECT_EQ(rig.take_screen_bytes(), "\r\r\n\x1b[1;37;40mThis function has been disabled in this release.\r\n\r\r\n");
  EXPECT_EQ(rig.sent, "");
}

TEST(MainLoop, AltCRedrawsTheMainScreenThenSendsOneBlank) {
  Rig rig;
  rig.s.TitleBar = "[title]";
  rig.keys->push(Ext(46));
  RunLoop(rig);
  EXPECT_EQ(rig.take_screen_bytes(),
            "\x1b[1;37;40m\r\n"
            "\x1b[0;37;40m\x1b[2J\x1b[0;37;40m[title]\r\r\n\r\r\n\x1b[1;37;40mPRESS [ALT]-[Z] FOR KEY COMMANDS.\r\n");
  EXPECT_EQ(rig.sent, " ");
}

TEST(MainLoop, AltSRunsTheShellThenShowsTheMainScreenWithNothingSent) {
  Rig rig;
  rig.keys->push(Ext(31));
  RunLoop(rig);
  EXPECT_EQ(rig.process->shells, 1);
  EXPECT_NE(rig.take_screen_bytes().find("PRESS [ALT]-[Z]"), std::string::npos);
  EXPECT_EQ(rig.sent, "");
}

TEST(MainLoop, AltXRunsTheExitSequence) {
  Rig rig;
  rig.keys->push(Ext(45));
  EXPECT_EQ(RunLoop(rig).ending, Ending::ProgramEnd);
  EXPECT_TRUE(rig.line_closed);
  EXPECT_EQ(rig.sent, "");
  std::string bytes = rig.take_screen_bytes();
  EXPECT_EQ(bytes, "\r\r\n\x1b[25;1H\x1b[0;37;40m" + std::string(79, ' ') +
                       "\x1b[25;1H\x1b[0;37;40mReturning to DOS. . .\r\n");
  EXPECT_EQ(rig.p.console.display().row, 24);
  EXPECT_EQ(rig.p.console.display().column, 1);
}

}  // namespace
}  // namespace dorvane::testing
