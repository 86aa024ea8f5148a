// The virtual DOS display behind the ANSI driver: sequences in, cells and
// cursor out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ansi_parser.h"
#include "platform/console.h"
#include "platform/run_time_error.h"

namespace dorvane {
namespace {

// "^[" stands for ESC, so that "^[[5A" stays readable.
std::string T(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '^' && i + 1 < s.size() && s[i + 1] == '[') {
      out += '\x1b';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct CursorCase {
  const char* name;
  const char* input;
  int row, column;
};

TEST(ConsoleDisplay, CursorMovesClampsAndWraps) {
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
  };
  for (const CursorCase& c : cases) {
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
  EXPECT_EQ(console.display().column, 7);

  // Writing the bottom-right cell scrolls at once; 79 blanks do not.
  Console corner;
  corner.write(T("^[[1;1HA^[[25;80HZ"));
  EXPECT_EQ(corner.screen_char(24, 80), 'Z');
  EXPECT_EQ(corner.screen_char(1, 1), ' ');
  EXPECT_EQ(corner.display().row, 25);
  EXPECT_EQ(corner.display().column, 1);
  Console exit_line;
  exit_line.write(T("^[[1;1HA^[[25;1H") + std::string(79, ' '));
  EXPECT_EQ(exit_line.screen_char(1, 1), 'A');
  EXPECT_EQ(exit_line.display().column, 80);

  // The new bottom row is blank in the current colours.
  Console coloured;
  coloured.write(T("^[[25;1HXY^[[44m\n"));
  EXPECT_EQ(coloured.screen_char(24, 1), 'X');
  for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(coloured.display().at(25, c), (Cell{' ', 0x17})) << c;
}

TEST(ConsoleDisplay, SgrMapsOntoTheDosAttribute) {
  struct Case {
    const char* input;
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
  for (const Case& c : cases) {
    Console console;
    console.write(T(c.input));
    console.write("X");
    EXPECT_EQ(console.display().attr, c.attr) << c.input;
    EXPECT_EQ(console.display().at(1, 1), (Cell{'X', static_cast<uint8_t>(c.attr)})) << c.input;
  }
}

TEST(ConsoleDisplay, EraseUsesTheCurrentColours) {
  Console console;
  console.write(T("HELLO^[[5;5HX^[[1;33;41m^[[2J"));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) ASSERT_EQ(console.display().at(r, c), (Cell{' ', 0x4E})) << r << "," << c;
  }

  Console line;
  line.write(T("ABCDEF^[[2;1HGHIJ^[[1;3H^[[44m^[[K"));
  EXPECT_EQ(line.display().row_text(1), "AB" + std::string(78, ' '));
  EXPECT_EQ(line.display().row_text(2).substr(0, 4), "GHIJ");
  EXPECT_EQ(line.display().at(1, 2).attr, 0x07);
  EXPECT_EQ(line.display().at(1, 3), (Cell{' ', 0x17}));
  EXPECT_EQ(line.display().at(1, 80), (Cell{' ', 0x17}));
}

TEST(ConsoleDisplay, WhatIsDrawnAndWhatIsNot) {
  struct Case {
    const char* name;
    std::string input;
    std::string row1;  // start of row 1
  } cases[] = {
      {"NUL, form feed, ^Z, DEL and blocks are glyphs", std::string("\0\f\x1a\x7f\xdb", 5), std::string("\0\f\x1a\x7f\xdb", 5)},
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
      {"bell is not drawn", "A\aB", "AB"},
  };
  for (const Case& c : cases) {
    Console console;
    int bells = 0;
    console.on_bell([&] { ++bells; });
    console.write(c.input);
    EXPECT_EQ(console.display().row_text(1).substr(0, c.row1.size()), c.row1) << c.name;
    EXPECT_EQ(bells, c.input == "A\aB" ? 1 : 0) << c.name;
  }
}

TEST(ConsoleDisplay, CursorPositionReportGoesToTheSink) {
  Console console;
  std::vector<std::string> reports;
  console.on_report([&](std::string_view r) { reports.emplace_back(r); });
  console.write(T("^[[6n^[[12;34H^[[6n^[[5n^[[25;80H^[[=7l^[[6n"));
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], T("^[[01;01R"));
  EXPECT_EQ(reports[1], T("^[[12;34R"));
  EXPECT_EQ(reports[2], T("^[[25;80R"));
  EXPECT_EQ(console.screen_char(1, 1), ' ');  // nothing drawn
}

// A mixed stream gives the same display however it is cut into writes.
TEST(ConsoleDisplay, SequencesSplitAcrossWrites) {
  const std::string stream = T(
      "^[[2J^[[1;37;44m\xdd On-Line ^[[1;30;44m\xde^[[0m\r\n^[[10;5H^[[sX^[[u^[[1;32mY\t^[[3CZ\b"
      "^[[0;59;\"x\"p^[[=7lW^[[K^[[20;79HAB^[[=7hCD");
  Console whole;
  whole.write(stream);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    Console split;
    split.write(stream.substr(0, cut));
    split.write(stream.substr(cut));
    ASSERT_EQ(split.display().cells, whole.display().cells) << "cut at " << cut;
    ASSERT_EQ(split.display().row, whole.display().row) << "cut at " << cut;
    ASSERT_EQ(split.display().column, whole.display().column) << "cut at " << cut;
  }
  Console bytewise;
  for (char c : stream) bytewise.write(std::string(1, c));
  EXPECT_EQ(bytewise.display().cells, whole.display().cells);
  EXPECT_EQ(bytewise.display().attr, whole.display().attr);
}

// Start-up's ANSI check: the bare ESC [ shows nothing, and its rest arrives later.
TEST(ConsoleDisplay, AnsiCheckWithAndWithoutTheDriver) {
  Console driver;
  driver.clear_screen();
  driver.write(T("^["));
  driver.write("[");
  EXPECT_EQ(driver.screen_char(1, 1), ' ');
  driver.write("1;31m\r\n");
  EXPECT_EQ(driver.display().attr, 0x0C);
  EXPECT_EQ(driver.display().row, 2);
  EXPECT_EQ(driver.display().row_text(1), std::string(80, ' '));

  Console teletype;
  teletype.set_ansi_driver(false);
  int bells = 0;
  teletype.on_bell([&] { ++bells; });
  teletype.clear_screen();
  teletype.write(T("^["));
  EXPECT_EQ(teletype.screen_char(1, 1), 27);
  teletype.write("[2J\r\nA\tB\b\a");
  EXPECT_EQ(teletype.display().row_text(1).substr(0, 5), T("^[[2J "));
  EXPECT_EQ(teletype.display().row_text(2).substr(0, 10), "A       B ");
  EXPECT_EQ(teletype.display().column, 9);
  EXPECT_EQ(bells, 1);
}

TEST(ConsoleDisplay, DisplayServices) {
  Console console;
  console.keep_transcript(true);
  console.write(T("^[[1;44mABC"));
  console.clear_screen();
  EXPECT_EQ(console.display().at(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(console.display().row, 1);
  console.cursor_to(13, 1);
  console.write("x");
  EXPECT_EQ(console.screen_char(13, 1), 'x');
  EXPECT_EQ(console.display().at(13, 1).attr, 0x1F);  // the driver's colours are its own
  console.cursor_to(40, 99);  // kept on the screen
  EXPECT_EQ(console.display().row, 25);
  EXPECT_EQ(console.display().column, 80);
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
  console.keep_transcript(false);
  console.write("more");
  EXPECT_EQ(console.transcript(), "");
}

// A sequence that never ends is dropped at the cap; what follows is drawn.
TEST(ConsoleDisplay, UnendingSequenceIsDropped) {
  struct Counter : AnsiParser::Handler {
    std::string drawn;
    int sequences = 0;
    void draw(std::string_view run) override { drawn += run; }
    void control(uint8_t) override {}
    void sequence(const AnsiSequence&) override { ++sequences; }
  } counter;
  AnsiParser parser;
  parser.feed("\x1b[", counter);
  for (int i = 0; i < 1000; ++i) parser.feed(std::string(1000, '1'), counter);
  EXPECT_FALSE(parser.in_sequence());
  EXPECT_EQ(counter.sequences, 0);
  EXPECT_EQ(counter.drawn.size(), 1000u * 1000u - AnsiParser::kMaxSequenceBytes - 1);

  Console console;
  console.write("\x1b[\"" + std::string(100000, 'q'));
  console.write(T("^[[1;1HOK"));
  EXPECT_EQ(console.display().row_text(1).substr(0, 2), "OK");
}

}  // namespace
}  // namespace dorvane
