// Alt-B: the history over the screen, moved by the paging keys, while the
// line goes on being read into the live screen underneath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/file_transfer.h"
#include "program/run_loop.h"
#include "terminal/main_loop.h"
#include "terminal/scrollback_view.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

constexpr int kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79, kDown = 80, kPgDn = 81, kAltB = 48;

std::string Trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// "row 0" to "row 124": rows 0 to 100 have scrolled into the history.
void Fill(Console& console) {
  for (int i = 0; i < 125; ++i) console.write("row " + std::to_string(i) + "\r\n");
}

TEST(ScrollbackView, KeysMoveThroughTheHistoryAndStopAtItsEnds) {
  Console console;
  Fill(console);
  HistoryView view(console.history());
  VirtualDisplay screen;
  struct Step {
    std::string key;
    const char* top_row;
  };
  const Step steps[] = {
      {"", "row 78"},  // opens on the newest rows, the marker on the last row of the view
      {Ext(kUp), "row 77"},   {Ext(kPgUp), "row 53"}, {Ext(kHome), "row 0"},  {Ext(kUp), "row 0"},
      {Ext(kPgUp), "row 0"},  {Ext(kPgDn), "row 24"}, {Ext(kDown), "row 25"}, {Ext(kEnd), "row 78"},
      {Ext(kDown), "row 78"}, {Ext(kPgDn), "row 78"}, {"x", "row 78"},        {Ext(59), "row 78"},
  };
  for (const Step& step : steps) {
    if (!step.key.empty()) {
      EXPECT_TRUE(view.key(step.key));
    }
    view.render(screen);
    EXPECT_EQ(Trimmed(screen.row_text(1)), step.top_row) << "after key " << ::testing::PrintToString(step.key);
  }
  EXPECT_FALSE(view.key("\x1b"));
  EXPECT_FALSE(view.key(Ext(kAltB)));
}

TEST(ScrollbackView, SaysItIsHistoryAndMarksWhereTheHistoryEnds) {
  Console console;
  Fill(console);
  HistoryView view(console.history());
  VirtualDisplay screen;
  view.render(screen);
  EXPECT_EQ(Trimmed(screen.row_text(23)), "row 100");
  EXPECT_NE(screen.row_text(24).find("end of history"), std::string::npos) << screen.row_text(24);
  EXPECT_NE(screen.row_text(25).find("History 79-101/101"), std::string::npos) << screen.row_text(25);
  EXPECT_EQ(screen.at(25, 1).attr, 0x70);

  // Colours come back as they were shown.
  Console coloured;
  coloured.write("\x1b[1;31mred\x1b[2J");
  HistoryView red(coloured.history());
  red.render(screen);
  EXPECT_EQ(screen.at(1, 1), (Cell{'r', 0x0C}));
  EXPECT_NE(screen.row_text(2).find("end of history"), std::string::npos);
  EXPECT_EQ(Trimmed(screen.row_text(3)), "");

  Console empty;
  HistoryView none(empty.history());
  none.render(screen);
  EXPECT_NE(screen.row_text(1).find("end of history"), std::string::npos);
  EXPECT_NE(screen.row_text(25).find("History empty"), std::string::npos);
}

TEST(ScrollbackView, EscAndAltBBringTheLiveScreenBackAsItWas) {
  for (const std::string& leave : {std::string("\x1b"), Ext(kAltB)}) {
    Rig rig;
    Fill(rig.p.console);
    rig.p.console.write("\x1b[1;32mprompt? ");
    const VirtualDisplay before = rig.p.console.display();
    bool viewing = false;
    rig.keys->push(Ext(kPgUp));
    rig.later([&] {
      viewing = rig.p.console.overlay_open() && rig.p.console.shown().row_text(25).find("History") == 1;
      rig.keys->push(leave);
    });
    EXPECT_EQ(rig.run([&] { ScrollbackView(rig.s); }).ending, Ending::ResumeMainLoop);
    EXPECT_TRUE(viewing);
    EXPECT_FALSE(rig.p.console.overlay_open());
    EXPECT_EQ(rig.p.console.display().screen(), before.screen());
    EXPECT_EQ(rig.p.console.display().row, before.row);
    EXPECT_EQ(rig.p.console.display().column, before.column);
    EXPECT_EQ(rig.p.console.display().attr, before.attr);
    EXPECT_GT(rig.p.console.display().generation, before.generation) << "drawn again";
    EXPECT_EQ(rig.sent, "");
    EXPECT_EQ(rig.s.PendingKey, "");
  }
}

TEST(ScrollbackView, TheLineIsReadIntoTheLiveScreenAndNothingIsSent) {
  Rig rig;
  rig.p.console.on_report([&](std::string_view answer) { rig.keys->inject(answer); });
  Fill(rig.p.console);
  std::string top_while_arriving;
  rig.later([&] {
    rig.keys->push(Ext(kHome));
    rig.keys->push("y");  // not for the game while the view is open
    rig.line->arrive("news from the board\r\n\x1b[6n");
  });
  rig.later([&] {
    top_while_arriving = Trimmed(rig.p.console.shown().row_text(1));
    rig.keys->push("\x1b");
  });
  EXPECT_EQ(rig.run([&] { ScrollbackView(rig.s); }).ending, Ending::ResumeMainLoop);
  EXPECT_EQ(top_while_arriving, "row 0") << "the view stays where it was put";
  EXPECT_EQ(rig.sent, "");
  EXPECT_EQ(Trimmed(rig.p.console.display().row_text(24)), "news from the board");
  EXPECT_EQ(rig.p.console.history().end(), 102u);

  // The cursor report asked for under the view is typed once it has closed,
  // and the main loop sends it to the board.
  rig.run([&] { RunMainLoop(rig.s, false); });
  EXPECT_EQ(rig.sent, "\x1b[25;01R");
}

// However many reports the board asks for under the view, the one asked
// last is typed when it closes, with the cursor where that ask found it.
TEST(ScrollbackView, OnlyTheLatestCursorReportIsAnsweredAfterTheView) {
  struct Case {
    std::vector<std::string> chunks;
    std::string answer;
  };
  const Case cases[] = {
      {{"\x1b[6n"}, "\x1b[25;01R"},
      {{"\x1b[6n", "abc\x1b[6n"}, "\x1b[25;04R"},
      {{"\x1b[6n\x1b[6n\x1b[6n", "\x1b[3;7H\x1b[6n"}, "\x1b[03;07R"},
      {{std::string(200, 'x') + "\x1b[6n\x1b[6n\x1b[6n\x1b[6n\x1b[6n\x1b[6n"}, "\x1b[25;41R"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.p.console.on_report([&](std::string_view answer) { rig.keys->inject(answer); });
    Fill(rig.p.console);
    rig.later([&] {
      rig.keys->push(Ext(kPgUp));
      for (const std::string& chunk : c.chunks) rig.line->arrive(chunk);
    });
    rig.later([&] { rig.keys->push("\x1b"); });
    EXPECT_EQ(rig.run([&] { ScrollbackView(rig.s); }).ending, Ending::ResumeMainLoop);
    EXPECT_EQ(rig.sent, "") << "nothing answered while the view is open";
    rig.run([&] { RunMainLoop(rig.s, false); });
    EXPECT_EQ(rig.sent, c.answer) << c.chunks.size() << " chunks";
  }
}

// A board's ZMODEM start under the view closes it, for the main loop to run
// the transfer; the text before the header is shown, the header is not.
TEST(ScrollbackView, AZmodemStartUnderTheViewClosesIt) {
  Rig rig;
  Fill(rig.p.console);
  rig.later([&] {
    rig.keys->push(Ext(kPgUp));
    rig.line->arrive("sending\r\n**\x18" "B00000000000000\r\x8a\x11");
  });
  const Ending ending = rig.run([&] { ScrollbackView(rig.s, WatchForTransfer, TransferSeen); }).ending;
  EXPECT_EQ(ending, Ending::ResumeMainLoop);
  EXPECT_FALSE(rig.p.console.overlay_open());
  EXPECT_TRUE(TransferSeen(rig.s));
  EXPECT_EQ(Trimmed(rig.p.console.display().row_text(24)), "sending");
  EXPECT_EQ(Trimmed(rig.p.console.display().row_text(25)), "");
  EXPECT_EQ(rig.sent, "");
}

TEST(ScrollbackView, TheBoardsFormFeedClearsTheScreenIntoTheHistory) {
  Rig rig;
  rig.line->arrive("\x1b[1;36mmenu of the board\fnext");
  rig.run([&] { RunMainLoop(rig.s, false); });
  const ScreenHistory& h = rig.p.console.history();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h.row(h.first())[0], (Cell{'m', 0x0B}));
  EXPECT_EQ(Trimmed(rig.row(1)), "next");
}

TEST(ScrollbackView, AltBIsAKeyOfTheMainLoop) {
  Rig rig;
  Fill(rig.p.console);
  bool viewing = false;
  rig.keys->push(Ext(kAltB));
  rig.later([&] {
    viewing = rig.p.console.overlay_open();
    rig.keys->push(Ext(kAltB));
    rig.keys->push("k");
  });
  rig.run([&] { RunMainLoop(rig.s, false); });
  EXPECT_TRUE(viewing);
  EXPECT_FALSE(rig.p.console.overlay_open());
  EXPECT_EQ(rig.sent, "k") << "Alt-B itself never reaches the game";
}

}  // namespace
}  // namespace dorvane::testing
