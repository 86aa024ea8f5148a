// The console's history: what leaves the screen, by scrolling or by a
// clear, is kept row by row with its colours, up to a bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/screen_history.h"

namespace dorvane {
namespace {

// Trailing blanks are cut so that rows compare with short strings. On a blank row find_last_not_of
// gives npos, and npos + 1 wraps to 0, which yields "".
std::string Text(const ScreenHistory::Row& row) {
  std::string s;
  for (const Cell& c : row) s += static_cast<char>(c.ch);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Row numbers run from first() up to but not including end(); first() is above 0 once old rows
// have been given up.
std::vector<std::string> Rows(const ScreenHistory& h) {
  std::vector<std::string> rows;
  for (uint64_t n = h.first(); n < h.end(); ++n) rows.push_back(Text(h.row(n)));
  return rows;
}

// Both bounds are included, and the last line ends with a line feed too, so Lines(1, 24) leaves
// the cursor on row 25 without scrolling.
std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

std::vector<std::string> Names(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back("line " + std::to_string(i));
  return names;
}

struct Case {
  const char* name;
  std::string written;
  std::vector<std::string> kept;
};

TEST(ScreenHistory, KeepsWhatScrollsOffAndWhatIsCleared) {
  const std::string full_row(80, 'w');
  const Case cases[] = {
      {"nothing leaves a screen that has room", Lines(1, 24), {}},
      {"the 25th line end scrolls the top row off", Lines(1, 25), Names(1, 1)},
      {"a line end on row 25 scrolls each time", Lines(1, 27), Names(1, 3)},
      {"a clear keeps the screen down to its last row with text", "top\r\n\r\nthird\x1b[2J", {"top", "", "third"}},
      {"a clear of a blank screen keeps nothing", "\x1b[2J\x1b[2J", {}},
      {"a screen placed by cursor moves is kept as it looked",
       "\x1b[3;5Hthere\x1b[1;1Hhere\x1b[2J",
       {"here", "", "    there"}},
      {"a video mode set clears, and keeps the screen", "mode\x1b[=3h", {"mode"}},
      {"a character drawn in column 80 of row 25 wraps and scrolls", Lines(1, 24) + full_row + "x", Names(1, 1)},
      {"with wrap off, column 80 is overwritten and nothing scrolls", "\x1b[=7l\x1b[25;1H" + full_row + "xyz", {}},
      {"rows scrolled off, then the rest of the screen at a clear, in order", Lines(1, 26) + "\x1b[2J", Names(1, 26)},
      {"a scroll up sends its rows off the top", Lines(1, 3) + "\x1b[2S", Names(1, 2)},
      {"a scroll up of more than a screen sends the whole screen off", Lines(1, 3) + "\x1b[99S",
       [] {
         // A scroll keeps blank rows as well, so the three lines are padded with empty strings to
         // a full screen, whereas a clear stops at the last row with text.
         std::vector<std::string> rows = Names(1, 3);
         rows.resize(kRows);
         return rows;
       }()},
      {"an erase from home keeps the screen, as a clear does", Lines(1, 3) + "\x1b[H\x1b[J", Names(1, 3)},
      {"an erase from elsewhere keeps nothing", Lines(1, 3) + "\x1b[2;1H\x1b[J", {}},
      {"rows deleted, inserted or scrolled down are not scrolled off",
       Lines(1, 3) + "\x1b[1;1H\x1b[M\x1b[L\x1b[2T",
       {}},
  };
  for (const Case& c : cases) {
    // A new console for each case starts with an empty history and default modes, so a wrap
    // setting cannot carry over.
    Console console;
    console.write(c.written);
    EXPECT_EQ(Rows(console.history()), c.kept) << c.name;
  }
}

TEST(ScreenHistory, KeepsColoursAndGlyphs) {
  Console console;
  console.write("\x1b[1;33;44m\xc9\xcd\xbb\x1b[0m plain\x1b[2J");
  const ScreenHistory& h = console.history();
  ASSERT_EQ(h.size(), 1u);
  const ScreenHistory::Row& row = h.row(h.first());
  // Bright yellow on blue is attribute 0x1E: background 1 in the high half, foreground 14 in the
  // low half. Cell 3 is the blank before "plain", so its p is in cell 4, back at the default 0x07.
  EXPECT_EQ(row[0], (Cell{0xC9, 0x1E}));
  EXPECT_EQ(row[2], (Cell{0xBB, 0x1E}));
  EXPECT_EQ(row[4], (Cell{'p', 0x07}));

  // A row blank but for its coloured background is not empty.
  console.write("\x1b[44m\x1b[K\x1b[0m\x1b[2J");
  // h refers to the console's own history, so it shows the row added by the second clear.
  EXPECT_EQ(h.size(), 2u);
}

TEST(ScreenHistory, TheDisplayServiceClearKeepsTheScreenToo) {
  Console console;
  console.write("menu");
  // The direct call must save the screen just as the escape sequence does.
  console.clear_screen();
  EXPECT_EQ(Rows(console.history()), std::vector<std::string>{"menu"});
}

TEST(ScreenHistory, KeepsTenThousandRowsAndGivesUpTheOldestFirst) {
  Console console;
  EXPECT_GE(console.history().capacity(), 10000u);
  // 10074 line ends less the 24 that fit the screen scroll off 10050 rows, numbered 0 to 10049.
  // Row n holds line n + 1, which is why the oldest kept row, 10050 - capacity, is expected to
  // hold the line one higher.
  console.write(Lines(1, 10024 + 50));
  const ScreenHistory& h = console.history();
  EXPECT_EQ(h.size(), h.capacity());
  EXPECT_EQ(h.end(), 10050u);
  EXPECT_EQ(Text(h.row(h.first())), "line " + std::to_string(10050 - h.capacity() + 1));
  EXPECT_EQ(Text(h.row(h.end() - 1)), "line 10050");
}

TEST(ScreenHistory, RowNumbersStayPutAsTheRingTurns) {
  // Five pushes, a to e, get numbers 0 to 4. With room for three, rows 0 and 1 are given up, and c
  // is still row 2 although its place in the ring is no longer tied to that number.
  ScreenHistory h(3);
  ScreenHistory::Row row{};
  for (uint8_t i = 0; i < 5; ++i) {
    // The same Row is changed and pushed again, so the history must hold its own copy of each.
    row[0].ch = static_cast<uint8_t>('a' + i);
    h.push(row);
  }
  EXPECT_EQ(h.size(), 3u);
  EXPECT_EQ(h.first(), 2u);
  EXPECT_EQ(h.row(2)[0].ch, 'c');
  EXPECT_EQ(h.row(4)[0].ch, 'e');
}

}  // namespace
}  // namespace dorvane
