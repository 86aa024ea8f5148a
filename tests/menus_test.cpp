/*
 * Checks the strings that BuildMenus makes, and the bytes and cells that ShowMenu,
 * KeyCommandScreen and PortHelpScreen leave on the rig's screen. Each test starts from a fresh
 * MenuRig and calls the routine inside rig.run. It then compares either the raw output, through
 * take_screen_bytes, or the finished picture, through row and display. The help screens wait for
 * Enter, so a test must queue that key before the run or push it from a later callback; without it
 * the run ends as a Deadlock.
 */
#include <gtest/gtest.h>

#include "terminal/menus.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

const std::string E = "\x1b[";
// An 80-column title bar like the program's own.
const std::string kTitleBar = E + "1;37;44m\xdd" + std::string(24, ' ') + "On-Line Dorvane: HALYX v0.60" +
                              std::string(26, ' ') + E + "1;30;44m\xde";

// Columns a text fills on the screen: its bytes less the escape sequences.
size_t VisibleColumns(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // At the tail compare clips its length, so a lone escape byte at the end does not match and
    // counts as a column.
    if (text.compare(i, 2, E) == 0) {
      // Steps over the two introducer bytes, then over the parameters to the final letter, which
      // the for loop's own ++i passes. In ESC [1;37mab the scan stops on the m at index 6, and
      // only a and b are counted, giving 2. The cast matters because isalpha is undefined for
      // negative values, and box characters such as 0xdd can be negative as plain char.
      i += 2;
      while (i < text.size() && !isalpha(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    ++n;
  }
  return n;
}

// The bar has to be in the session before BuildMenus runs, since the first row of the built menu
// is expected to show it.
struct MenuRig : Rig {
  MenuRig() {
    s.TitleBar = kTitleBar;
    BuildMenus(s);
  }
};

// The lone carriage return in entry 0 puts the cursor at the left edge. After that each line fills
// the row exactly and wrapping leads to the next one, so a shorter line or an embedded line end
// would shift all the rows below.
TEST(Menus, EveryLineAfterTheFirstIsEightyColumnsWithoutLineEnd) {
  MenuRig rig;
  for (const auto* menu : {&rig.s.TradingMenu, &rig.s.StealingMenu}) {
    // ASSERT rather than EXPECT, because the next check indexes the vector.
    ASSERT_GE(menu->size(), 2u);
    EXPECT_EQ((*menu)[0], "\r");
    for (size_t i = 1; i < menu->size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(VisibleColumns((*menu)[i]), 80u);
      EXPECT_EQ((*menu)[i].find_first_of("\r\n"), std::string::npos);
    }
  }
  // The carriage return entry plus nine rows here, and plus seven rows for the stealing menu.
  EXPECT_EQ(rig.s.TradingMenu.size(), 10u);
  EXPECT_EQ(rig.s.StealingMenu.size(), 8u);
}

TEST(Menus, ShowMenuWritesTheLinesUpToTheFirstEmptyOne) {
  MenuRig rig;
  // The empty entry acts as the terminator, and the entries before it go out with nothing added
  // between them. The stealing menu below holds no empty entry, so there the end of the vector
  // stops the output.
  std::vector<Text> menu = {"\r", "one", "two", "", "never"};
  rig.run([&] { ShowMenu(rig.s, menu); });
  EXPECT_EQ(rig.take_screen_bytes(), "\ronetwo");
  rig.run([&] { ShowMenu(rig.s, rig.s.StealingMenu); });
  std::string all;
  for (const Text& line : rig.s.StealingMenu) all += line;
  EXPECT_EQ(rig.take_screen_bytes(), all);
}

// Builds the expected text of a boxed row: two left edges, a middle of 76 and two right edges make
// 80. The leading std::string(1, left) makes each + append a character; adding the chars first
// would sum them as integers.
std::string Row(char left, char first, const std::string& middle, char last, char right) {
  return std::string(1, left) + first + middle + last + right;
}

TEST(Menus, TradingMenuFillsRowsOneToNine) {
  MenuRig rig;
  rig.run([&] { ShowMenu(rig.s, rig.s.TradingMenu); });
  const std::string rule76 = std::string(76, '\xc4');
  EXPECT_EQ(rig.row(1), "\xdd" + std::string(24, ' ') + "On-Line Dorvane: HALYX v0.60" + std::string(26, ' ') + "\xde");
  EXPECT_EQ(rig.row(2), Row('\xdd', '\xda', rule76, '\xbf', '\xde'));
  // 16 pairs, the 12 letters of the title and 16 pairs again give 32 + 12 + 32 = 76 columns, the
  // inside width of the box.
  std::string title;
  for (int i = 0; i < 16; ++i) title += "-=";
  title += "Trading Menu";
  for (int i = 0; i < 16; ++i) title += "=-";
  EXPECT_EQ(rig.row(3), Row('\xdd', '\xb3', title, '\xb3', '\xde'));
  EXPECT_EQ(rig.row(4),
            Row('\xdd', '\xb3', "     [1] - Fuel Ore/Organics                       [4] - Fuel Ore Only      ", '\xb3',
                '\xde'));
  EXPECT_EQ(rig.row(6),
            Row('\xdd', '\xb3', "     [3] - Organics/Equipment                      [6] - Equipment Only!    ", '\xb3',
                '\xde'));
  EXPECT_EQ(rig.row(8), Row('\xdd', '\xc0', rule76, '\xd9', '\xde'));
  EXPECT_EQ(rig.row(9), "\xdd" + std::string(78, ' ') + "\xde");
  // Cells are addressed by row, then column, both from 1. In attr the high hex digit is the
  // background and the low one the foreground, so 0x1F is bright white on blue.
  const VirtualDisplay& d = rig.p.console.display();
  EXPECT_EQ(d.at(4, 1).attr, 0x7F);   // light edge: bright white on white
  EXPECT_EQ(d.at(4, 3).attr, 0x70);   // item text: black on white
  EXPECT_EQ(d.at(4, 79).attr, 0x71);  // dark edge: blue on white
  EXPECT_EQ(d.at(4, 80).attr, 0x78);  // dark grey on white
  EXPECT_EQ(d.at(9, 40).attr, 0x1F);  // the blue bar
  // The last line ends exactly in column 80 of row 9, and nothing may spill over into the next
  // row.
  EXPECT_EQ(rig.row(10), std::string(80, ' '));
}

TEST(Menus, StealingMenuFillsRowsOneToSeven) {
  MenuRig rig;
  rig.run([&] { ShowMenu(rig.s, rig.s.StealingMenu); });
  // The shorter pattern offsets a longer title: 30 + 16 + 30 is again 76.
  std::string title;
  for (int i = 0; i < 15; ++i) title += "-=";
  title += "-Stealing  Menu-";
  for (int i = 0; i < 15; ++i) title += "=-";
  EXPECT_EQ(rig.row(3), Row('\xdd', '\xb3', title, '\xb3', '\xde'));
  EXPECT_EQ(rig.row(4),
            Row('\xdd', '\xb3', "        [1] - Fuel Ore        [2] - Organics        [3] - Equipment         ", '\xb3',
                '\xde'));
  EXPECT_EQ(rig.row(7), "\xdd" + std::string(78, ' ') + "\xde");
  EXPECT_EQ(rig.row(8), std::string(80, ' '));
}

// The help screens, as the key command table and the port table give them.
std::string At(int row, int column) { return E + std::to_string(row) + ";" + std::to_string(column) + "H"; }
// Covers columns 2 to 79 and leaves the outer two alone. It also leaves dark grey as the current
// colour, so text that follows has to set its own.
std::string Separator(int row) { return At(row, 2) + E + "1;30;40m" + std::string(78, '\xc4'); }
const std::string kBlueBar23 = At(23, 1) + E + "1;37;44m\xdd" + std::string(78, ' ') + E + "1;30;44m\xde";
// The title bar carries no cursor position and lands where the clear leaves the cursor, so it must
// come straight after 2J. The other two parts position themselves.
const std::string kOpening = "\r\r\n" + E + "1;37;40m\r\n" + E + "2J" + kTitleBar + kBlueBar23 + Separator(2);
const std::string kContinue = At(23, 27) + E + "1;33;44mPress <Enter> to continue.";

TEST(HelpScreens, KeyCommandScreenByteForByte) {
  MenuRig rig;
  // Queued before the run, so the screen finds its Enter as soon as it waits.
  rig.keys->push("\r");
  EXPECT_EQ(rig.run([&] { KeyCommandScreen(rig.s); }).ending, Ending::ShowMainScreen);
  EXPECT_EQ(rig.take_screen_bytes(),
            kOpening + At(3, 30) + E + "1;33;40mFUNCTION KEY COMMANDS\r\n" + Separator(4) + At(5, 2) + E +
                "1;35;40m      [F1] - Port/Trade routine              [F6] - Setup Dorvane\r\n" + At(6, 2) +
                "      [F2] - Trade at current port           [F7] - Ansi OFF\r\n" + At(7, 2) +
                "      [F3] - Port/Steal routine              [F8] - Ansi ON\r\n" + At(8, 2) +
                "      [F4] - Download Sector Information     [F9] - Display Port Help Screen\r\n" + At(9, 2) +
                "      [F5] - Get Sector Information         [F10] - This Screen\r\n" + Separator(10) + At(11, 32) + E +
                "1;33;40mALT KEY COMMANDS\r\n" + Separator(12) + E + "1;35;40m" + At(13, 2) +
                "        ALT [C] - Clear the screen             ALT [Z] - This screen\r\n" + At(14, 2) +
                "        ALT [S] - Shell to DOS                 ALT [F] - Jump to Zaxinfo\r\n" + At(15, 2) +
                "        ALT [ ] - *RESERVED*                   ALT [X] - Exit Dorvane\r\n" + Separator(16) + "\r\n" +
                At(19, 15) + E + "1;37;40mFor more information, please read the documentation.\r\n" + Separator(22) +
                kContinue);
}

TEST(HelpScreens, PortHelpScreenByteForByte) {
  MenuRig rig;
  rig.keys->push("\r");
  EXPECT_EQ(rig.run([&] { PortHelpScreen(rig.s); }).ending, Ending::ShowMainScreen);
  // Row 3 sets the colour once for both bars, while rows 5 to 18 repeat it before each bar. Row 4
  // is left out because a separator runs there.
  std::string bars = At(3, 28) + E + "1;30;40m\xb3" + At(3, 54) + "\xb3";
  for (int r = 5; r <= 18; ++r) bars += At(r, 28) + E + "1;30;40m\xb3" + At(r, 54) + E + "1;30;40m\xb3";
  // The bars come after the table text and overwrite blanks in it. Rows 7, 10, 13 and 16 get no
  // text, only bars. Unlike the key command screen, this one clears the display on leaving.
  EXPECT_EQ(
      rig.take_screen_bytes(),
      kOpening + At(3, 2) + E +
          "1;33;40m  #  ORE ORG EQU   TRADE    #  ORE ORG EQU   TRADE    #  ORE ORG EQU   TRADE\r\n" + Separator(4) +
          At(5, 2) + E + "1;35;40m  1 - B   B   S   ORG/EQU   2 - B   S   B   ORE/ORG   3 - S   B   B   ---/---\r\n" +
          At(6, 2) + "  2 - B   S   B   ---/---   3 - S   B   B   ---/---   5 - S   B   S   ---/---\r\n" + At(8, 2) +
          "  1 - B   B   S   ORE/EQU   2 - B   S   B   ---/---   3 - S   B   B   ORE/ORG\r\n" + At(9, 2) +
          "  3 - S   B   B   ---/---   4 - S   S   B   ---/---   6 - B   S   S   ORE/EQU\r\n" + At(11, 2) +
          "  1 - B   B   S   ORE/EQU   2 - B   S   B   ORE/ORG   4 - S   S   B   ORG/EQU\r\n" + At(12, 2) +
          "  4 - S   S   B   ORG/EQU   5 - S   B   S   ORG/EQU   5 - S   B   S   ---/---\r\n" + At(14, 2) +
          "  1 - B   B   S   ---/---   2 - B   S   B   ---/---   4 - S   S   B   ORE/EQU\r\n" + At(15, 2) +
          "  5 - S   B   S   ---/---   6 - B   S   S   ---/---   6 - B   S   S   ---/---\r\n" + At(17, 2) +
          "  1 - B   B   S   ---/---   3 - S   B   B   ---/---   5 - S   B   S   ---/---\r\n" + At(18, 2) +
          "  6 - B   S   S   ---/---   4 - S   S   B   ---/---   6 - B   B   S   ---/---\r\n" + bars + Separator(19) +
          At(20, 2) + E + "1;32;40m    # - Port Type (1-8), Ore - Fuel Ore, Org - Organics, Equ - Equipment," +
          At(21, 2) + "    B - Buy, S - Sell, Trade - Recommended Trade Routine." + Separator(22) + kContinue +
          "\r\r\n" + E + "1;37;40m" + E + "2J");
}

TEST(HelpScreens, PortHelpScreenCells) {
  MenuRig rig;
  // The cells must be read during the wait, since leaving the screen wipes them.
  rig.later([&] {
    // Looked at while the screen waits for Enter.
    EXPECT_EQ(rig.row(2), " " + std::string(78, '\xc4') + " ");
    std::string row5 = "   1 - B   B   S   ORG/EQU   2 - B   S   B   ORE/ORG   3 - S   B   B   ---/---  ";
    // String indexes count from 0, so 27 and 53 are columns 28 and 54.
    row5[27] = row5[53] = '\xb3';  // the column bars fall on blanks
    EXPECT_EQ(rig.row(5), row5);
    EXPECT_EQ(rig.row(7), std::string(27, ' ') + "\xb3" + std::string(25, ' ') + "\xb3" + std::string(26, ' '));
    EXPECT_EQ(rig.row(23),
              "\xdd" + std::string(25, ' ') + "Press <Enter> to continue." + std::string(27, ' ') + "\xde");
    EXPECT_EQ(rig.p.console.display().at(5, 3).attr, 0x0D);   // magenta
    EXPECT_EQ(rig.p.console.display().at(5, 28).attr, 0x08);  // dark grey bar
    // Pushed last, once the cells have been read, to let the run finish.
    rig.keys->push("\r");
  });
  EXPECT_EQ(rig.run([&] { PortHelpScreen(rig.s); }).ending, Ending::ShowMainScreen);
}

TEST(HelpScreens, OnlyEnterLeavesAndNothingReachesTheGame) {
  for (auto screen : {PortHelpScreen, KeyCommandScreen}) {
    MenuRig rig;
    // Escape, a letter, an extended key and a bare line feed are all swallowed without ending the
    // wait.
    for (const std::string& key : {std::string("\x1b"), std::string("a"), Ext(59), std::string("\n")})
      rig.keys->push(key);
    EXPECT_EQ(rig.run([&] { screen(rig.s); }).ending, Ending::Deadlock);  // still waiting for Enter
    // Arrives before the second run, so has_chunks at the end proves that the screen left it in
    // the queue.
    rig.line->arrive("game text");
    rig.keys->push("\r");
    EXPECT_EQ(rig.run([&] { screen(rig.s); }).ending, Ending::ShowMainScreen);
    // The swallowed keys are dropped, not saved for the main loop.
    EXPECT_EQ(rig.s.PendingKey, "");
    EXPECT_EQ(rig.sent, "");
    EXPECT_TRUE(rig.line->has_chunks());  // the line is not read meanwhile
  }
}

}  // namespace
}  // namespace dorvane::testing
