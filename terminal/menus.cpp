/*
 * Builds the two menus as lists of finished lines held in the session, and draws two help screens
 * by cursor addressing. BuildMenus bakes EscPrefix and TitleBar into the lines, so a later change
 * of either shows only after building again. The help screens start from the same frame, write
 * their rows in place with colours carrying over from one write to the next, and wait for Enter.
 * They leave through ShowMainScreen, which throws, so nothing placed after that call would run.
 */
#include "terminal/menus.h"

#include <string>
#include <utility>

#include "terminal/key_wait.h"
#include "terminal/main_loop.h"
#include "terminal/screen_pieces.h"

namespace dorvane {
namespace {

// Single-line box characters of code page 437, one byte each.
const Text kHorizontal = chr(196), kVertical = chr(179);

// Columns 2 to 79 of row r, a dark horizontal line.
Text Separator(const Text& E, int row) { return At(E, row, 2) + E + "1;30;40m" + repeat_text(78, kHorizontal); }

// Both help screens open the same way: title, blue bar at row 23, a line under the title.
void HelpScreenFrame(Session& s) {
  const Text& E = s.EscPrefix;
  s.Write("\r\r\n");
  s.Write(E + "1;37;40m" + "\r\n");
  s.Write(E + "2J");
  s.Write(s.TitleBar);
  s.Write(At(E, 23, 1) + BlueBar(E));
  s.Write(Separator(E, 2));
}

// Writes over the blue bar, so it has to come after HelpScreenFrame has drawn it. The 26
// characters fill columns 27 to 52, about the middle of the row.
void WriteContinueLine(Session& s) {
  const Text& E = s.EscPrefix;
  s.Write(At(E, 23, 27) + E + "1;33;44m" + "Press <Enter> to continue.");
}

// Only Enter leaves; every other key, Esc included, is read and dropped.
void WaitForEnter(Session& s) {
  // An Enter left over from before would otherwise end the wait before the screen could be read.
  s.PendingKey.clear();
  while (s.PendingKey != "\r") s.PendingKey = WaitForKey(s);
  // The Enter is used up here, so the main loop does not find it as a pending key.
  s.PendingKey.clear();
}

// The port types by row, three cells to a line.
const std::pair<int, const char*> kPortTable[] = {
    {5, "  1 - B   B   S   ORG/EQU   2 - B   S   B   ORE/ORG   3 - S   B   B   ---/---"},
    {6, "  2 - B   S   B   ---/---   3 - S   B   B   ---/---   5 - S   B   S   ---/---"},
    {8, "  1 - B   B   S   ORE/EQU   2 - B   S   B   ---/---   3 - S   B   B   ORE/ORG"},
    {9, "  3 - S   B   B   ---/---   4 - S   S   B   ---/---   6 - B   S   S   ORE/EQU"},
    {11, "  1 - B   B   S   ORE/EQU   2 - B   S   B   ORE/ORG   4 - S   S   B   ORG/EQU"},
    {12, "  4 - S   S   B   ORG/EQU   5 - S   B   S   ORG/EQU   5 - S   B   S   ---/---"},
    {14, "  1 - B   B   S   ---/---   2 - B   S   B   ---/---   4 - S   S   B   ORE/EQU"},
    {15, "  5 - S   B   S   ---/---   6 - B   S   S   ---/---   6 - B   S   S   ---/---"},
    {17, "  1 - B   B   S   ---/---   3 - S   B   B   ---/---   5 - S   B   S   ---/---"},
    {18, "  6 - B   S   S   ---/---   4 - S   S   B   ---/---   6 - B   B   S   ---/---"},
};

const std::pair<int, const char*> kFunctionKeyLines[] = {
    {5, "      [F1] - Port/Trade routine              [F6] - Setup Dorvane"},
    {6, "      [F2] - Trade at current port           [F7] - Ansi OFF"},
    {7, "      [F3] - Port/Steal routine              [F8] - Ansi ON"},
    {8, "      [F4] - Download Sector Information     [F9] - Display Port Help Screen"},
    {9, "      [F5] - Get Sector Information         [F10] - This Screen"},
};

const std::pair<int, const char*> kAltKeyLines[] = {
    {13, "        ALT [C] - Clear the screen             ALT [Z] - This screen"},
    {14, "        ALT [S] - Shell to DOS                 ALT [F] - Jump to Zaxinfo"},
    {15, "        ALT [ ] - *RESERVED*                   ALT [X] - Exit Dorvane"},
};

}  // namespace

// Framed needs contents of exactly 76 visible columns, colour codes not counted. The trading title
// is 32 + 12 + 32; the stealing title is 31 + 14 + 31, which is why it has an extra dash on each
// side and two spaces between its words.
void BuildMenus(Session& s) {
  const Text& E = s.EscPrefix;
  const Text item = E + "0;30;47m";
  s.TradingMenu = {
      "\r",
      E + "1;1H" + s.TitleBar,
      TopEdge(E),
      Framed(E, E + "1;33;47m" + repeat_text(16, "-=") + E + "0;31;47mTrading Menu" + E + "1;33;47m" +
                    repeat_text(16, "=-")),
      Framed(E, item + "     [1] - Fuel Ore/Organics                       [4] - Fuel Ore Only      "),
      Framed(E, item + "     [2] - Fuel Ore/Equipment                      [5] - Organics Only      "),
      Framed(E, item + "     [3] - Organics/Equipment                      [6] - Equipment Only!    "),
      Framed(E, MenuRule(E)),
      BottomEdge(E),
      BlueBar(E),
  };
  s.StealingMenu = {
      "\r",
      E + "1;1H" + s.TitleBar,
      TopEdge(E),
      Framed(E, E + "1;33;47m" + repeat_text(15, "-=") + "-" + E + "0;31;47mStealing  Menu" + E + "1;33;47m" + "-" +
                    repeat_text(15, "=-")),
      Framed(E, item + "        [1] - Fuel Ore        [2] - Organics        [3] - Equipment         "),
      Framed(E, MenuRule(E)),
      BottomEdge(E),
      BlueBar(E),
  };
}

// Stops at the end of the list, at an empty line or after 30 lines, whichever comes first. The
// menus built above have 10 and 8 lines, and their first one is a lone carriage return, which is
// not empty and so does not stop the loop.
void ShowMenu(Session& s, const std::vector<Text>& menu) {
  for (size_t i = 0; i < menu.size() && i < 30 && !menu[i].empty(); ++i) s.Write(menu[i]);
}

void PortHelpScreen(Session& s) {
  const Text& E = s.EscPrefix;
  HelpScreenFrame(s);
  s.Write(At(E, 3, 2) + E + "1;33;40m" +
          "  #  ORE ORG EQU   TRADE    #  ORE ORG EQU   TRADE    #  ORE ORG EQU   TRADE" + "\r\n");
  s.Write(Separator(E, 4));
  Text colour = E + "1;35;40m";
  for (const auto& [row, line] : kPortTable) {
    s.Write(At(E, row, 2) + colour + line + "\r\n");
    colour.clear();  // the first line sets the magenta for all of them
  }
  // The dividers go in after the table because the blanks in its lines would wipe them out. Table
  // text starts at column 2, so the first cell ends at column 26 and the second begins at 30:
  // column 28 is the middle of that gap, and 54 the middle of the next.
  const Text bar = E + "1;30;40m" + kVertical;
  s.Write(At(E, 3, 28) + bar);
  s.Write(At(E, 3, 54) + kVertical);
  // Runs through the blank rows 7, 10, 13 and 16 too, so that the dividers are unbroken.
  for (int row = 5; row <= 18; ++row) {
    s.Write(At(E, row, 28) + bar);
    s.Write(At(E, row, 54) + bar);
  }
  s.Write(Separator(E, 19));
  s.Write(At(E, 20, 2) + E + "1;32;40m" + "    # - Port Type (1-8), Ore - Fuel Ore, Org - Organics, Equ - Equipment,");
  s.Write(At(E, 21, 2) + "    B - Buy, S - Sell, Trade - Recommended Trade Routine.");
  s.Write(Separator(E, 22));
  WriteContinueLine(s);
  WaitForEnter(s);
  s.Write("\r\r\n");
  s.Write(E + "1;37;40m");
  s.Write(E + "2J");
  ShowMainScreen(s);
}

void KeyCommandScreen(Session& s) {
  const Text& E = s.EscPrefix;
  HelpScreenFrame(s);
  s.Write(At(E, 3, 30) + E + "1;33;40m" + "FUNCTION KEY COMMANDS" + "\r\n");
  s.Write(Separator(E, 4));
  Text colour = E + "1;35;40m";
  for (const auto& [row, line] : kFunctionKeyLines) {
    s.Write(At(E, row, 2) + colour + line + "\r\n");
    colour.clear();
  }
  s.Write(Separator(E, 10));
  s.Write(At(E, 11, 32) + E + "1;33;40m" + "ALT KEY COMMANDS" + "\r\n");
  s.Write(Separator(E, 12));
  // Separator leaves dark grey as the current colour, so the magenta has to be set again before
  // these rows.
  s.Write(E + "1;35;40m");
  for (const auto& [row, line] : kAltKeyLines) s.Write(At(E, row, 2) + line + "\r\n");
  s.Write(Separator(E, 16) + "\r\n");
  s.Write(At(E, 19, 15) + E + "1;37;40m" + "For more information, please read the documentation." + "\r\n");
  s.Write(Separator(E, 22));
  WriteContinueLine(s);
  WaitForEnter(s);
  ShowMainScreen(s);
}

}  // namespace dorvane
