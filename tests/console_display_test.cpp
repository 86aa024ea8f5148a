// The virtual DOS display behind the ANSI driver: sequences in, cells and
// cursor out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/console/ansi_parser.h"
#include "platform/console/console.h"

namespace dorvane {
namespace {

// "^[" stands for ESC, so that "^[[5A" stays readable.
std::string T(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a caret followed by a bracket is replaced; the length test keeps a caret at the very
    // end from reading past the view. In "^[[5A" the first bracket is used up with the caret and
    // the second is copied, which gives ESC, [, 5, A.
    if (s[i] == '^' && i + 1 < s.size() && s[i + 1] == '[') {
      out += '\x1b';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// An input for a fresh console and the cursor position it must leave, with rows and columns
// counted from 1.
struct CursorCase {
  const char* name;
  const char* input;
  int row, column;
};

TEST(ConsoleDisplay, CursorMovesClampsAndWraps) {
  // Limits differ by sequence. CUP with a row above 25 is ignored whole, while a column above 80
  // becomes 80; VPA with a row above 25 stops at 25. 4294967297 is 2^32 + 1 and would wrap to 1 in
  // 32 bits: clamped, it is a row too large and the cursor stays at 5,5. Tab stops lie at 1, 9, 17
  // and so on to 73, so a tab from 75 finds none and ends in column 80. Moves such as CUD and CNL
  // never scroll.
  const CursorCase cases[] = {
      {"CUP", "^[[10;20H", 10, 20},
      {"CUP f", "^[[3;4f", 3, 4},
      {"CUP missing means home", "^[[5;5H^[[H", 1, 1},
      {"CUP zeros mean 1", "^[[5;5H^[[0;0H", 1, 1},
      {"CUP row only", "^[[7H", 7, 1},
      {"CUP row above 25 ignores all", "^[[5;5H^[[26;10H", 5, 5},
      {"CUP column above 80 is 80", "^[[5;99H", 5, 80},
      {"CUP huge row clamped, not wrapped", "^[[5;5H^[[4294967297;2H", 5, 5},
      {"CUP huge column clamped, not wrapped", "^[[12;4294967297H", 12, 80},
      {"CUU", "^[[10;10H^[[3A", 7, 10},
      {"CUU missing means 1", "^[[10;10H^[[A", 9, 10},
      {"CUU 0 means 1", "^[[10;10H^[[0A", 9, 10},
      {"CUU stops at top", "^[[10;10H^[[99A", 1, 10},
      {"CUD stops at bottom", "^[[10;10H^[[99B", 25, 10},
      {"CUF", "^[[10;10H^[[5C", 10, 15},
      {"CUF stops at 80", "^[[10;10H^[[99999999999C", 10, 80},
      {"CUB stops at 1", "^[[10;10H^[[99D", 10, 1},
      {"restore saved", "^[[3;4H^[[s^[[20;20H^[[u", 3, 4},
      {"restore before save goes home", "^[[20;20H^[[u", 1, 1},
      {"J homes", "^[[5;5H^[[2J", 1, 1},
      {"K keeps the cursor", "^[[5;5H^[[K", 5, 5},
      {"CR", "^[[5;5H\r", 5, 1},
      {"LF keeps the column", "^[[5;5H\n", 6, 5},
      {"BS", "^[[5;5H\b", 5, 4},
      {"BS stops at 1", "^[[5;1H\b", 5, 1},
      {"TAB", "^[[5;1H\t", 5, 9},
      {"TAB from a stop", "^[[5;9H\t", 5, 17},
      {"TAB past the last stop", "^[[5;75H\t", 5, 80},
      {"character", "^[[6;7Hx", 6, 8},
      {"column 80 wraps at once", "^[[6;80Hx", 7, 1},
      {"wrap off stays in 80", "^[[=7l^[[6;80Hxy", 6, 80},
      {"wrap off without =", "^[[7l^[[6;80Hxy", 6, 80},
      {"wrap back on", "^[[?7l^[[?7h^[[6;80Hx", 7, 1},
      {"unknown final dropped", "^[[5;5H^[[3Z", 5, 5},
      {"CHA", "^[[5;5H^[[12G", 5, 12},
      {"CHA missing means 1", "^[[5;5H^[[G", 5, 1},
      {"CHA stops at 80", "^[[5;5H^[[99G", 5, 80},
      {"HPA", "^[[5;5H^[[33`", 5, 33},
      {"VPA keeps the column", "^[[5;5H^[[20d", 20, 5},
      {"VPA stops at 25", "^[[5;5H^[[99d", 25, 5},
      {"CNL", "^[[5;5H^[[2E", 7, 1},
      {"CNL stops at 25 without scrolling", "^[[5;5H^[[99E", 25, 1},
      {"CPL", "^[[5;5H^[[2F", 3, 1},
      {"CPL stops at 1", "^[[5;5H^[[99F", 1, 1},
      {"CHT", "^[[5;5H^[[2I", 5, 17},
      {"CHT past the last stop", "^[[5;5H^[[99I", 5, 80},
  };
  for (const CursorCase& c : cases) {
    // A new console for each case, because the saved position and the wrap mode would otherwise
    // carry over into the next one.
    Console console;
    console.write(T(c.input));
    EXPECT_EQ(console.display().row, c.row) << c.name;
    EXPECT_EQ(console.display().column, c.column) << c.name;
  }
}

TEST(ConsoleDisplay, ScrollsAtRow25AtOnce) {
  Console console;
  console.write(T("^[[1;1HTOP^[[2;1HSECOND^[[25;1HBOTTOM\n"));
  EXPECT_EQ(console.display().row_text(1).substr(0, 6), "SECOND");
  EXPECT_EQ(console.display().row_text(24).substr(0, 6), "BOTTOM");
  EXPECT_EQ(console.display().row, 25);
  // BOTTOM fills columns 1 to 6 and the line feed keeps the column, so the cursor is left at 7
  // while the text moves up to row 24.
  EXPECT_EQ(console.display().column, 7);

  // Writing the bottom-right cell scrolls at once; 79 blanks do not.
  Console corner;
  // Z fills the last cell, which wraps at once and so scrolls: Z is now in row 24, and the A of
  // row 1 is gone.
  corner.write(T("^[[1;1HA^[[25;80HZ"));
  EXPECT_EQ(corner.screen_char(24, 80), 'Z');
  EXPECT_EQ(corner.screen_char(1, 1), ' ');
  EXPECT_EQ(corner.display().row, 25);
  EXPECT_EQ(corner.display().column, 1);
  Console exit_line;
  // From column 1, 79 blanks end with the cursor in column 80 but leave that cell unfilled, so
  // nothing wraps and the A stays.
  exit_line.write(T("^[[1;1HA^[[25;1H") + std::string(79, ' '));
  EXPECT_EQ(exit_line.screen_char(1, 1), 'A');
  EXPECT_EQ(exit_line.display().column, 80);

  // The new bottom row is blank in the current colours.
  Console coloured;
  coloured.write(T("^[[25;1HXY^[[44m\n"));
  EXPECT_EQ(coloured.screen_char(24, 1), 'X');
  for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(coloured.display().at(25, c), (Cell{' ', 0x17})) << c;
}

// The cases laid out by hand, three to a line.
// clang-format off
TEST(ConsoleDisplay, SgrMapsOntoTheDosAttribute) {
  struct Case {
    const char* input;
    // The DOS attribute holds the foreground in bits 0 to 2, bright in bit 3, the background in
    // bits 4 to 6 and blink in bit 7. Red and blue trade places against the ANSI numbers: 31 gives
    // 4 and 34 gives 1. For "1;5;7", reverse makes 0x70, bright adds 0x08 and blink 0x80, in all
    // 0xF8. Value 8 sets both colours to 0 but keeps bright and blink, hence 0x88. In "1;;31" the
    // empty value resets the bright set just before it.
    int attr;
  } cases[] = {
      {"^[[1;44m^[[m", 0x07},       {"^[[1;44m^[[0m", 0x07},  {"^[[1m", 0x0F},
      {"^[[4m", 0x01},              {"^[[5m", 0x87},          {"^[[7m", 0x70},
      {"^[[1;5;7m", 0xF8},          {"^[[8m", 0x00},          {"^[[1;5;44;8m", 0x88},
      {"^[[30m", 0x00},             {"^[[31m", 0x04},         {"^[[32m", 0x02},
      {"^[[33m", 0x06},             {"^[[34m", 0x01},         {"^[[35m", 0x05},
      {"^[[36m", 0x03},             {"^[[37m", 0x07},         {"^[[41m", 0x47},
      {"^[[44m", 0x17},             {"^[[47;30m", 0x70},      {"^[[1;37;44m", 0x1F},
      {"^[[1;30;44m", 0x18},        {"^[[1;31m^[[0;37;40m", 0x07},
      {"^[[1;2;3;6;9;22;90m", 0x0F},  // values the driver does not know are skipped
      {"^[[4294967327m", 0x07},        // 2^32 + 31, clamped: not red
      {"^[[1;;31m", 0x04},             // an empty value is 0
  };
  // clang-format on
  for (const Case& c : cases) {
    Console console;
    console.write(T(c.input));
    console.write("X");
    EXPECT_EQ(console.display().attr, c.attr) << c.input;
    // Checks the drawn cell as well as the current attribute, so a colour that is recorded but not
    // used for drawing would fail.
    EXPECT_EQ(console.display().at(1, 1), (Cell{'X', static_cast<uint8_t>(c.attr)})) << c.input;
  }
}

TEST(ConsoleDisplay, EraseUsesTheCurrentColours) {
  Console console;
  console.write(T("HELLO^[[5;5HX^[[1;33;41m^[[2J"));
  for (int r = 1; r <= kRows; ++r) {
    // 1;33;41 is bright (0x08), yellow (0x06) on red (0x40), together 0x4E. Cells that never held
    // a character must take it too.
    for (int c = 1; c <= kColumns; ++c) ASSERT_EQ(console.display().at(r, c), (Cell{' ', 0x4E})) << r << "," << c;
  }

  Console line;
  // The erase starts at column 3, under the cursor: A and B keep 0x07, and columns 3 to 80 become
  // blanks in 0x17. Row 2 is there to show that the erase stays on its own row.
  line.write(T("ABCDEF^[[2;1HGHIJ^[[1;3H^[[44m^[[K"));
  EXPECT_EQ(line.display().row_text(1), "AB" + std::string(78, ' '));
  EXPECT_EQ(line.display().row_text(2).substr(0, 4), "GHIJ");
  EXPECT_EQ(line.display().at(1, 2).attr, 0x07);
  EXPECT_EQ(line.display().at(1, 3), (Cell{' ', 0x17}));
  EXPECT_EQ(line.display().at(1, 80), (Cell{' ', 0x17}));
}

// Rows 1 to 25 hold "Rnn-abcdefgh" before each edit: what moves, what is
// blanked and where the cursor stays.
struct EditCase {
  const char* name;
  const char* input;
  // Only the listed rows are compared, and only columns 1 to 12. ICH 2 at column 3 turns
  // "R01-abcdefgh" into "R0  1-abcdef": the g and h have moved on to columns 13 and 14, where the
  // comparison does not look.
  std::vector<std::pair<int, std::string>> rows;  // row, its first 12 characters
  int row, column;
};

// Each row is placed by a cursor sequence and not by a line feed, so filling row 25 scrolls
// nothing. The leading zero makes every row exactly 12 characters wide, as in "R07-abcdefgh".
std::string NumberedRows() {
  std::string s;
  for (int r = 1; r <= kRows; ++r) {
    s += "\x1b[" + std::to_string(r) + ";1HR" + (r < 10 ? "0" : "") + std::to_string(r) + "-abcdefgh";
  }
  return s;
}

TEST(ConsoleDisplay, LineAndCharacterEdits) {
  const std::string blank(12, ' ');
  // REP repeats a character only when it directly follows it: a control byte, another sequence or
  // an earlier REP in between leaves nothing to repeat. In the scrolling case X stands in column
  // 79, its first copy fills column 80 and scrolls, and the second lands in row 25, column 1, so
  // the cursor ends at 2. Of the ED forms, 0 and 1 keep the cursor, 2 sends it home and 3 changes
  // nothing.
  const EditCase cases[] = {
      {"IL pushes rows down and off row 25",
       "^[[2;5H^[[2L",
       {{1, "R01-abcdefgh"}, {2, blank}, {3, blank}, {4, "R02-abcdefgh"}, {25, "R23-abcdefgh"}},
       2,
       5},
      {"IL more than fits blanks to the bottom",
       "^[[24;3H^[[99L",
       {{23, "R23-abcdefgh"}, {24, blank}, {25, blank}},
       24,
       3},
      {"DL pulls rows up, blank rows at the bottom",
       "^[[2;5H^[[2M",
       {{1, "R01-abcdefgh"}, {2, "R04-abcdefgh"}, {23, "R25-abcdefgh"}, {24, blank}, {25, blank}},
       2,
       5},
      {"DL missing means 1", "^[[25;1H^[[M", {{24, "R24-abcdefgh"}, {25, blank}}, 25, 1},
      {"ICH pushes the row right", "^[[1;3H^[[2@", {{1, "R0  1-abcdef"}}, 1, 3},
      {"DCH pulls the row left", "^[[1;3H^[[2P", {{1, "R0abcdefgh  "}}, 1, 3},
      {"DCH past the end blanks the rest", "^[[1;3H^[[999P", {{1, "R0          "}}, 1, 3},
      {"ECH blanks without moving anything", "^[[1;3H^[[3X", {{1, "R0   bcdefgh"}}, 1, 3},
      {"ECH 0 means 1", "^[[1;1H^[[0X", {{1, " 01-abcdefgh"}}, 1, 1},
      {"ED 0 from the cursor",
       "^[[3;5H^[[J",
       {{2, "R02-abcdefgh"}, {3, "R03-        "}, {4, blank}, {25, blank}},
       3,
       5},
      {"ED 1 up to the cursor",
       "^[[3;5H^[[1J",
       {{1, blank}, {2, blank}, {3, "     bcdefgh"}, {4, "R04-abcdefgh"}},
       3,
       5},
      {"ED 2 clears and homes", "^[[3;5H^[[2J", {{3, blank}, {25, blank}}, 1, 1},
      {"ED 3 does nothing", "^[[3;5H^[[3J", {{3, "R03-abcdefgh"}}, 3, 5},
      {"EL 0 from the cursor", "^[[3;5H^[[0K", {{3, "R03-        "}}, 3, 5},
      {"EL 1 up to the cursor", "^[[3;5H^[[1K", {{2, "R02-abcdefgh"}, {3, "     bcdefgh"}}, 3, 5},
      {"EL 2 the whole row", "^[[3;5H^[[2K", {{2, "R02-abcdefgh"}, {3, blank}, {4, "R04-abcdefgh"}}, 3, 5},
      {"SU scrolls up, the cursor stays",
       "^[[3;5H^[[2S",
       {{1, "R03-abcdefgh"}, {23, "R25-abcdefgh"}, {24, blank}, {25, blank}},
       3,
       5},
      {"SU more than a screen blanks it", "^[[3;5H^[[65535S", {{1, blank}, {25, blank}}, 3, 5},
      {"SD scrolls down, the cursor stays",
       "^[[3;5H^[[2T",
       {{1, blank}, {2, blank}, {3, "R01-abcdefgh"}, {25, "R23-abcdefgh"}},
       3,
       5},
      {"REP repeats the character drawn last", "^[[1;1HX^[[3b", {{1, "XXXXabcdefgh"}}, 1, 5},
      {"REP after a control repeats nothing", "^[[1;1HX\r^[[3b", {{1, "X01-abcdefgh"}}, 1, 1},
      {"REP after a sequence repeats nothing", "^[[1;1HX^[[m^[[3b", {{1, "X01-abcdefgh"}}, 1, 2},
      {"REP right after REP repeats nothing", "^[[1;1HX^[[2b^[[2b", {{1, "XXX-abcdefgh"}}, 1, 4},
      {"REP wraps and scrolls like the characters",
       "^[[25;79HX^[[2b",
       {{24, "R25-abcdefgh"}, {25, "X           "}},
       25,
       2},
      {"REP huge with wrap off stays on its row",
       "^[[?7l^[[2;75HX^[[65535b",
       {{2, "R02-abcdefgh"}, {3, "R03-abcdefgh"}},
       2,
       80},
  };
  // Each on a fresh display and again after seven lines scrolled off, where
  // the display's row 1 is no longer the first row it keeps.
  for (const std::string scrolled : {"", "\x1b[25;1H\n\n\n\n\n\n\n"}) {
    for (const EditCase& c : cases) {
      const std::string name = c.name + std::string(scrolled.empty() ? "" : ", after scrolling");
      Console console;
      // The line feeds come first and the rows are numbered afterwards, so both passes begin with
      // the same visible screen and must give the same result.
      console.write(scrolled + NumberedRows() + T(c.input));
      for (const auto& [row, text] : c.rows)
        EXPECT_EQ(console.display().row_text(row).substr(0, 12), text) << name << ", row " << row;
      EXPECT_EQ(console.display().row, c.row) << name;
      EXPECT_EQ(console.display().column, c.column) << name;
    }
  }
}

// A huge repeat ends as the same count of characters drawn one by one would.
TEST(ConsoleDisplay, HugeRepeatLooksLikeItsCharacters) {
  // The screen has 25 * 80 = 2000 cells. The counts lie just below, at and just above one screen,
  // and one screen plus a row, where a shortcut for long repeats could be off by one; 65535 is far
  // beyond both.
  for (int count : {1999, 2000, 2001, 2079, 2080, 2081, 65535}) {
    Console repeated, drawn;
    repeated.write(NumberedRows() + T("^[[7;9H") + "X" + T("^[[" + std::to_string(count) + "b"));
    // One more X than the count, because the X before the repeat is drawn too. With 2000, 2001
    // characters start after 6 * 80 + 8 = 488 cells; 2489 leaves 9 over after whole rows, so both
    // cursors must end in column 10.
    drawn.write(NumberedRows() + T("^[[7;9H") + std::string(static_cast<size_t>(count) + 1, 'X'));
    EXPECT_EQ(repeated.display().screen(), drawn.display().screen()) << count;
    EXPECT_EQ(repeated.display().row, drawn.display().row) << count;
    EXPECT_EQ(repeated.display().column, drawn.display().column) << count;
  }
}

// Whatever an edit blanks, it blanks in the current colours: on a screen
// full of letters, every blank after the edit is one it made.
TEST(ConsoleDisplay, EditsBlankInTheCurrentColours) {
  // Wrap goes off first, or filling the last cell of row 25 would scroll the rows away. The
  // letters run from b in row 1 to z in row 25, so no cell is blank before the edit.
  std::string full = T("^[[?7l");
  for (int r = 1; r <= kRows; ++r) full += T("^[[" + std::to_string(r) + ";1H") + std::string(kColumns, 'a' + r);
  for (const char* edit :
       {"^[[2L", "^[[2M", "^[[2@", "^[[2P", "^[[2X", "^[[J", "^[[1J", "^[[1K", "^[[2K", "^[[2S", "^[[2T"}) {
    Console console;
    console.write(full + T("^[[3;5H^[[44m") + T(edit));
    int blanked = 0;
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        const Cell& now = console.display().at(r, c);
        // Letters are passed over: an edit may move them, and they keep the colours they were
        // drawn in.
        if (now.ch != ' ') continue;
        ++blanked;
        EXPECT_EQ(now.attr, 0x17) << edit << " at " << r << "," << c;
      }
    }
    // An edit that did nothing would leave no blank for the loop to check, so at least one is
    // required.
    EXPECT_GT(blanked, 0) << edit;
  }
}

TEST(ConsoleDisplay, CursorHiddenAndShown) {
  Console console;
  EXPECT_TRUE(console.display().cursor_shown);
  console.write(T("^[[?25l"));
  EXPECT_FALSE(console.display().cursor_shown);
  console.write(T("^[[?25h"));
  EXPECT_TRUE(console.display().cursor_shown);
}

TEST(ConsoleDisplay, WhatIsDrawnAndWhatIsNot) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because the first row begins with a NUL byte, which needs
    // an explicit length.
    std::string input;
    std::string row1;  // start of row 1
    // Expected number of bell calls, one for each BEL that acts as a bell. The BEL that closes an
    // OSC string is not one of them, so that row keeps the 0.
    int bells = 0;
  } cases[] = {
      {"NUL, form feed, ^Z, DEL and blocks are glyphs", std::string("\0\f\x1a\x7f\xdb", 5),
       std::string("\0\f\x1a\x7f\xdb", 5)},
      {"glyphs below blank before blanks, between colours", T("\x01 \x04 ^[[0;44m\x18 x^[[0m"), "\x01 \x04 \x18 x"},
      {"ESC without [ is dropped, the next byte drawn", T("^[AB"), "AB"},
      {"ESC ESC: the second begins the sequence", T("AB^[^[[2JC"), "C "},
      {"key reassignment ignored", T("^[[0;59;\"DIR\";13pX"), "X "},
      {"key reassignment with a quoted final letter", T("^[[65;\"fmH\"pX"), "X "},
      {"q ignored", T("^[[1qX"), "X "},
      {"unknown final drawn nowhere", T("^[[12ZX"), "X "},
      {"a control byte ends an unfinished sequence and acts", T("AB^[[5\rX"), "XB"},
      {"mode set clears", T("ABC^[[=3hD"), "D "},
      {"mode set without =", T("ABC^[[3hD"), "D "},
      {"wrap mode does not clear", T("ABC^[[=7hD"), "ABCD"},
      {"bell is not drawn", "A\aB", "AB", 1},
      {"a flood of bells rings every one, runs across words", "A" + std::string(19, '\a') + "B\a\a", "AB", 21},
      {"bells end the run a repeat repeats", T("X\a\a^[[3bY"), "XY ", 2},
      {"glyphs and bells in turn", "a\ab\a\ac\a\a\ad", "abcd ", 6},
      {"an OSC string up to BEL shows nothing", T("A^[]0;title\aB"), "AB"},
      {"a DCS string up to ESC \\ shows nothing", T("A^[Pzz^[\\B"), "AB"},
      {"an ESC in a string begins a new sequence", T("A^[]0;x^[[3GB"), "A B"},
      {"an unending string ends at the limit", T("A^[]") + std::string(256, 'x') + "B", "AB"},
      {"a sequence with an intermediate is dropped whole", T("A^[[0%mB^[[2 qC"), "ABC"},
      {"a sequence with > is dropped whole", T("A^[[>4;2mB"), "AB"},
  };
  // Trailing blanks in an expected row are part of the check: "X " also says that nothing was
  // drawn after the X. In the reassignment case the letters f, m and H are inside quotes, so they
  // do not end the sequence; the p after them does. In "AB^[[5\rX" the carriage return drops the
  // sequence and still acts, so X overwrites A.
  for (const Case& c : cases) {
    Console console;
    int bells = 0;
    console.on_bell([&] { ++bells; });
    console.write(c.input);
    EXPECT_EQ(console.display().row_text(1).substr(0, c.row1.size()), c.row1) << c.name;
    EXPECT_EQ(bells, c.bells) << c.name;
  }
}

TEST(ConsoleDisplay, CursorPositionReportGoesToTheSink) {
  Console console;
  std::vector<std::string> reports;
  console.on_report([&](std::string_view r) { reports.emplace_back(r); });
  // Three of these requests are 6n and get an answer each; 5n gets none. Numbers below 10 are
  // padded to two digits, so home is reported as 01;01.
  console.write(T("^[[6n^[[12;34H^[[6n^[[5n^[[25;80H^[[=7l^[[6n"));
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], T("^[[01;01R"));
  EXPECT_EQ(reports[1], T("^[[12;34R"));
  EXPECT_EQ(reports[2], T("^[[25;80R"));
  EXPECT_EQ(console.screen_char(1, 1), ' ');  // nothing drawn
}

// The screen is drawn again only when the display's generation moves: every
// write that changes what is shown moves it, whole or as the end of a
// sequence begun in the write before.
TEST(ConsoleDisplay, AChangeIsSeenByTheNextFrame) {
  // The first write may leave a sequence unfinished; the second then completes it or simply makes
  // a change of its own.
  const struct {
    const char* first;
    const char* second;
  } cases[] = {
      {"", "x"},     {"", "^[[5;7H"}, {"", "^[[1;31m"}, {"^[[5", ";7H"}, {"^[[1;3", "1m"}, {"^[", "[5;7H"},
      {"", "^[[2J"}, {"", "\r\n"},    {"", "^[[C"},     {"", "^[[5;7f"}, {"", "^[[79Cxy"},  // the run wraps
  };
  for (const auto& c : cases) {
    Console console;
    console.write(T(c.first));
    // Read between the two writes, so that only the second can account for the difference. In the
    // last case the cursor moves to column 80, x fills it and wraps, and y is drawn in row 2.
    const uint64_t before = console.display().generation;
    console.write(T(c.second));
    EXPECT_NE(console.display().generation, before) << c.first << c.second;
  }
}

// A mixed stream gives the same display however it is cut into writes.
TEST(ConsoleDisplay, SequencesSplitAcrossWrites) {
  // Mixes high glyphs, colours, tab, save and restore, a quoted reassignment and wrap mode. At the
  // end B stays in column 80 of row 20 with wrap off; once wrap is on again, C overwrites it and
  // wraps, and D goes to row 21, column 1.
  const std::string stream =
      T("^[[2J^[[1;37;44m\xdd On-Line ^[[1;30;44m\xde^[[0m\r\n^[[10;5H^[[sX^[[u^[[1;32mY\t^[[3CZ\b"
        "^[[0;59;\"x\"p^[[=7lW^[[K^[[20;79HAB^[[=7hCD");
  Console whole;
  whole.write(stream);
  // The cut runs through every place between two bytes, so both parts are non-empty and each
  // sequence is split at each of its bytes.
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    Console split;
    split.write(stream.substr(0, cut));
    split.write(stream.substr(cut));
    // An ASSERT, since one wrong cut is enough to know and the following ones would mostly repeat
    // it.
    ASSERT_EQ(split.display().screen(), whole.display().screen()) << "cut at " << cut;
    ASSERT_EQ(split.display().row, whole.display().row) << "cut at " << cut;
    ASSERT_EQ(split.display().column, whole.display().column) << "cut at " << cut;
  }
  Console bytewise;
  // The other extreme: a separate write for each byte, so whatever the parser knows of a sequence
  // has to be kept from write to write.
  for (char c : stream) bytewise.write(std::string(1, c));
  EXPECT_EQ(bytewise.display().screen(), whole.display().screen());
  EXPECT_EQ(bytewise.display().attr, whole.display().attr);
}

// Places and colours as boards send them are read eight bytes at a time
// when that many follow; the same sequence read a byte at a time, or with
// its bytes too few for that, must mean the same. Values of every length,
// empty ones, values crossing the eighth byte, and bytes that make a
// sequence foreign or unfinished.
TEST(ConsoleDisplay, SequencesMeanTheSameReadWholeOrByteByByte) {
  const char* const cases[] = {
      "^[[5;7H",      "^[[25;80H",       "^[[;5H",          "^[[5;H",         "^[[H",
      "^[[05;007H",   "^[[123;45H",      "^[[7;100H",       "^[[99999;1H",    "^[[9;99999H",
      "^[[1;31;44m",  "^[[0;1;37;40m",   "^[[;;m",          "^[[m",           "^[[1;2;3;4;5;31m",
      "^[[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31m",           "^[[;;;;;;;;5H",  "^[[;;;;;;;5H",
      "^[[1;31:m",    "^[[1;3<m",        "^[[?25l",         "^[[=7l",         "^[[2 q",
      "^[[1;\"x\"p",  "^[[5;7\rH",       "^[[12;34\x1b[5H", "^[[6n",          "^[[2A",
      "^[[31m\xb0",   "^[[44;5;1m\xdb\xdb",                 "^[[7;1H^[[4m",   "^[[3;4;5;6;7;8;9m",
  };
  const std::string after = "X\xb1 and then some text";
  for (const char* c : cases) {
    // Runs exactly twice, with keep at 0 and then at the full length: first the sequence is the
    // last thing in the write, then enough text follows for it to be read in one piece.
    for (size_t keep = 0; keep <= after.size(); keep += after.size()) {
      // Starting at 12,40 gives an ignored sequence a visible result, since the cursor then stays
      // there and not at home.
      const std::string stream = T("^[[12;40H") + T(c) + after.substr(0, keep);
      Console whole;
      whole.write(stream);
      Console bytewise;
      for (char b : stream) bytewise.write(std::string(1, b));
      EXPECT_EQ(whole.display().screen(), bytewise.display().screen()) << c << " then " << keep;
      EXPECT_EQ(whole.display().row, bytewise.display().row) << c << " then " << keep;
      EXPECT_EQ(whole.display().column, bytewise.display().column) << c << " then " << keep;
      EXPECT_EQ(whole.display().attr, bytewise.display().attr) << c << " then " << keep;
    }
  }
  // And what they mean, with text after them.
  const struct {
    const char* input;
    // Where the cursor and the colours are after eight x's. ";5H" means row 1, column 5, so 5 + 8
    // = 13. "7;100H" goes to column 80: one x fills it, the other seven go to row 8, and the
    // cursor ends in column 8. In "1;2;3;4;5;31" the 4 sets foreground 1, which 31 replaces with
    // 4; with bright and blink that is 0x8C.
    int row, column, attr;
  } meant[] = {
      {"^[[;5Hxxxxxxxx", 1, 13, 0x07},        {"^[[5;Hxxxxxxxx", 5, 9, 0x07},
      {"^[[05;007Hxxxxxxxx", 5, 15, 0x07},    {"^[[7;100Hxxxxxxxx", 8, 8, 0x07},
      {"^[[1;31;44mxxxxxxxx", 1, 9, 0x1C},    {"^[[1;2;3;4;5;31mxxxxxxxx", 1, 9, 0x8C},
      {"^[[26;5Hxxxxxxxx", 1, 9, 0x07},       {"^[[;;;;;;;;5Hxxxxxxxx", 1, 9, 0x07},
  };
  for (const auto& m : meant) {
    Console console;
    console.write(T(m.input));
    EXPECT_EQ(console.display().row, m.row) << m.input;
    EXPECT_EQ(console.display().column, m.column) << m.input;
    EXPECT_EQ(console.display().attr, m.attr) << m.input;
  }
}

// A run of a few glyphs between colours is stored several cells at a time
// when the bytes after it are at hand: near column 80, where a run wraps or
// (with wrap off) stays in the last column, it must come out as drawn byte
// by byte.
TEST(ConsoleDisplay, ShortRunsNearTheEndOfARowReadWholeOrByteByByte) {
  for (const char* wrap : {"^[[=7h", "^[[=7l"}) {
    // From column 72, eight glyphs just reach column 80 without moving past it; a run of seven
    // fits with room to spare. From 73 on, the longer runs overstep the end, and from 80 every run
    // touches the last column.
    for (int column = 72; column <= kColumns; ++column) {
      for (int length = 1; length <= 8; ++length) {
        // The literal is in two pieces because the letters A to D are hex digits and would
        // otherwise be taken into the escape before them. The length then cuts the run to 1 to 8
        // bytes.
        const std::string run = std::string("\xb0\xb1\xb2\xdb" "ABCD", static_cast<size_t>(length));
        const std::string stream = T(std::string(wrap) + "^[[1;40HABCDEFGHIJ^[[2;40Habcdefghij^[[1;") +
                                   std::to_string(column) + T("H^[[1;31m") + run + T("^[[0;44m");
        const std::string name = std::string(wrap) + " column " + std::to_string(column) + " length " +
                                 std::to_string(length);
        Console whole;
        whole.write(stream);
        Console bytewise;
        for (char b : stream) bytewise.write(std::string(1, b));
        EXPECT_EQ(whole.display().row, bytewise.display().row) << name;
        EXPECT_EQ(whole.display().column, bytewise.display().column) << name;
        // More text goes to both consoles, so that the place and wrap mode the run left behind are
        // tested by use and not only by reading the cursor.
        whole.write("rest");
        bytewise.write("rest");
        EXPECT_EQ(whole.display().screen(), bytewise.display().screen()) << name;
        EXPECT_EQ(whole.display().column, bytewise.display().column) << name;
      }
    }
  }
}

// Start-up's ANSI check: the bare ESC [ shows nothing, and its rest arrives later.
TEST(ConsoleDisplay, AnsiCheckWithAndWithoutTheDriver) {
  Console driver;
  driver.clear_screen();
  driver.write(T("^["));
  // ESC, the bracket and the remainder come in three writes, so the parser must hold the
  // unfinished sequence from one to the next and draw none of it. 1;31 then gives bright 0x08 plus
  // red 0x04, which is 0x0C.
  driver.write("[");
  EXPECT_EQ(driver.screen_char(1, 1), ' ');
  driver.write("1;31m\r\n");
  EXPECT_EQ(driver.display().attr, 0x0C);
  EXPECT_EQ(driver.display().row, 2);
  EXPECT_EQ(driver.display().row_text(1), std::string(80, ' '));

  Console teletype;
  // With the driver off, ESC is drawn as glyph 27 and the rest of a sequence as plain text.
  teletype.set_ansi_driver(false);
  int bells = 0;
  teletype.on_bell([&] { ++bells; });
  teletype.clear_screen();
  teletype.write(T("^["));
  EXPECT_EQ(teletype.screen_char(1, 1), 27);
  teletype.write("[2J\r\nA\tB\b\a");
  EXPECT_EQ(teletype.display().row_text(1).substr(0, 5), T("^[[2J "));
  EXPECT_EQ(teletype.display().row_text(2).substr(0, 10), "A       B ");
  // CR, LF, tab, backspace and bell still act without the driver. A is in column 1, the tab goes
  // to 9, B moves the cursor to 10 and the backspace takes it back to 9; B stays on the screen,
  // since a backspace only moves.
  EXPECT_EQ(teletype.display().column, 9);
  EXPECT_EQ(bells, 1);
}

TEST(ConsoleDisplay, DisplayServices) {
  Console console;
  console.keep_transcript(true);
  console.write(T("^[[1;44mABC"));
  console.clear_screen();
  // clear_screen blanks in 0x07 and sends the cursor home whatever colours are set, while ^[[2J
  // blanks in the current ones.
  EXPECT_EQ(console.display().at(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(console.display().row, 1);
  console.cursor_to(13, 1);
  console.write("x");
  EXPECT_EQ(console.screen_char(13, 1), 'x');
  EXPECT_EQ(console.display().at(13, 1).attr, 0x1F);  // the driver's colours are its own
  console.cursor_to(40, 99);                          // kept on the screen
  EXPECT_EQ(console.display().row, 25);
  EXPECT_EQ(console.display().column, 80);
  // Each place is one step off one edge. Here screen_char raises error 5, where cursor_to brings a
  // place outside back onto the screen.
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    try {
      console.screen_char(r, c);
      ADD_FAILURE() << r << "," << c;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 5);
    }
  }
  console.write_line("AB");
  EXPECT_EQ(console.transcript().substr(console.transcript().size() - 4), "AB\r\n");
  // Switching the transcript off also discards what was kept so far, so it is empty and not just
  // stopped.
  console.keep_transcript(false);
  console.write("more");
  EXPECT_EQ(console.transcript(), "");
}

// A sequence that never ends is dropped at the cap; what follows is drawn.
TEST(ConsoleDisplay, UnendingSequenceIsDropped) {
  // Counts what the parser hands on: the drawn bytes and the completed sequences. Control bytes
  // are ignored, as the input has none after the opening ESC.
  struct Counter : AnsiParser::Handler {
    std::string drawn;
    int sequences = 0;
    void draw(std::string_view run) override { drawn += run; }
    void control(uint8_t) override {}
    void sequence(const AnsiSequence&) override { ++sequences; }
  } counter;
  AnsiParser parser;
  parser.feed("\x1b[", counter);
  // The digits come in pieces of 1000, so the cap has to be counted across calls to feed.
  for (int i = 0; i < 1000; ++i) parser.feed(std::string(1000, '1'), counter);
  EXPECT_FALSE(parser.in_sequence());
  EXPECT_EQ(counter.sequences, 0);
  // Of a million digits, the dropped sequence takes kMaxSequenceBytes and the one that goes past
  // the cap; all the others must be drawn.
  EXPECT_EQ(counter.drawn.size(), 1000u * 1000u - AnsiParser::kMaxSequenceBytes - 1);

  Console console;
  // The same through a whole console, this time with a quote that never closes. If the parser were
  // still inside the quoted text, the cursor move that follows would be swallowed and OK would not
  // stand at the start of row 1.
  console.write("\x1b[\"" + std::string(100000, 'q'));
  console.write(T("^[[1;1HOK"));
  EXPECT_EQ(console.display().row_text(1).substr(0, 2), "OK");
}

}  // namespace
}  // namespace dorvane
