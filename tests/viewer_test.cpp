/*
 * Pins the sector viewer to exact screen rows, colour attributes and terminal bytes. The tests
 * describe a small universe as a map of Sector values, which RecordOf and WriteFile turn into
 * 147-byte records in ALPHA.ZAX. They then either call DisplaySector on the opened file or queue
 * keystrokes and run ShowSectorInformation as a whole, and read the result from the rig's console.
 * Keys have to be queued before the run starts. Rows and columns count from 1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "sectors/viewer.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
// A zero stands first in its slot; numbers are right-aligned.
std::string Slot(const std::string& n) { return n == "0" ? "0   " : std::string(4 - n.size(), ' ') + n; }

// A direction is a blank for buying or '-' for selling; a '0' in the first place stands for no
// port. Amounts and percents must be exactly 4 characters, since RecordOf does not pad them.
struct Sector {
  std::vector<std::string> warps;
  std::string directions = "   ";  // Fuel Ore, Organics, Equipment
  std::string amounts[3] = {"2000", "1500", " 800"};
  std::string percents[3] = {"100%", " 90%", " 45%"};
};

// The fields make 2 + 40 + 45 + 60 = 147 bytes. The sector's own number takes 4 bytes and each
// warp 5, so six warps use 34 of the 40. Sector 11 with warps 10 and 20 gives "  11   10   20".
std::string RecordOf(int number, const Sector& s) {
  std::string warps = Slot(std::to_string(number));
  for (const std::string& w : s.warps) warps += " " + Slot(w);
  std::string port = "     ";
  // Each commodity adds 12 bytes, which puts the direction characters at offsets 5, 17 and 29 of
  // the port field.
  for (int c = 0; c < 3; ++c) port += std::string(1, s.directions[c]) + " " + s.amounts[c] + " " + s.percents[c] + " ";
  return "  " + Pad(warps, 40) + Pad(port, 45) + Pad("01-01-2000", 60);
}

const std::string kRule(80, '\xc4');
constexpr uint8_t kBrightGreen = 0x0A, kGreen = 0x02;

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.s.ConfigText(1) = dir_.string() + "/";
    rig.s.TitleBar = Pad("TITLE", 80);
  }

  // Writes ALPHA.ZAX with records 1 to `count`; unlisted sectors are blank.
  std::string WriteFile(const std::map<int, Sector>& sectors, int count = 100) {
    std::string bytes;
    // Record n starts at byte (n - 1) * 147, so an unlisted sector still needs its blanks or the
    // later ones would shift.
    for (int n = 1; n <= count; ++n) bytes += sectors.count(n) ? RecordOf(n, sectors.at(n)) : std::string(147, ' ');
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a SectorFile opens it.
    std::ofstream(dir_ / "ALPHA.ZAX", std::ios::binary) << bytes;
    return (dir_ / "ALPHA.ZAX").string();
  }

  void Display(const std::map<int, Sector>& sectors, const std::string& viewed) {
    SectorFile file(rig.s, WriteFile(sectors));
    DisplaySector(rig.s, file, viewed);
  }

  void Keys(const std::string& typed) {
    for (char c : typed) rig.keys->push(std::string(1, c));
  }

  std::string Row(int r) { return rig.row(r); }
  uint8_t Attr(int r, int c) { return rig.p.console.display().at(r, c).attr; }

  Rig rig;
  const TempDir temp_;
  // Members initialise in declaration order, so temp_ has to stay above this line.
  const std::filesystem::path dir_ = temp_.path();
};

// Sector 10 sells Organics and buys the rest; its six neighbours cover the labels.
std::map<int, Sector> SixNeighbours() {
  return {
      {10, {{"11", "12", "13", "14", "15", "16"}, " - "}},
      {11, {{"10", "20"}, "-  "}},        // Fuel Ore/Organics green
      {12, {{"5", "0", "7"}, "- -"}},     // warps 5, then unvisited
      {13, {{"14", "10", "30"}, "   "}},  // nothing pairs
      {14, {{"13"}, "  -"}},              // Organics/Equipment green
      {15, {{"10", "16", "17", "18", "19", "20"}, "---"}},
      {16, {{"15"}, "- -"}},
  };
}

// Each neighbour takes three rows (labels, warps, rule), so six of them end at 6 + 6 * 3 - 1 = 23
// and row 24 stays blank.
TEST_F(Viewer, SixNeighboursFillRowsSixToTwentyThree) {
  Display(SixNeighbours(), "10");
  EXPECT_EQ(Row(1), Pad("TITLE", 80));
  EXPECT_EQ(Row(2), Pad("Stats for Sector 10 at last sector download", 80));
  EXPECT_EQ(Row(3), kRule);
  // The nested padding puts Organics at column 26 and Equipment at column 52.
  EXPECT_EQ(
      Row(4),
      Pad(Pad(Pad("Fuel Ore: B 2000 (100%)", 25) + "Organics: S 1500 ( 90%)", 51) + "Equipment: B  800 ( 45%)", 80));
  EXPECT_EQ(Row(5), kRule);
  const std::string labels = "Fuel Ore/Organics Fuel Ore/Equipment Organics/Equipment ";
  const std::string expected[] = {
      "  Sector   11 : " + labels,
      "Warps Lead To : 10 20 ",
      kRule,
      "  Sector   12 : " + labels,
      "Warps Lead To : 5 Unvisited or Blocked by fighters.",
      kRule,
      "  Sector   13 : " + labels,
      "Warps Lead To : 14 10 30 ",
      kRule,
      "  Sector   14 : " + labels,
      "Warps Lead To : 13 ",
      kRule,
      "  Sector   15 : " + labels,
      "Warps Lead To : 10 16 17 18 19 20 ",
      kRule,
      "  Sector   16 : " + labels,
      "Warps Lead To : 15 ",
      kRule,
  };
  for (int r = 6; r <= 23; ++r) EXPECT_EQ(Row(r), Pad(expected[r - 6], 80)) << "row " << r;
  EXPECT_EQ(Row(24), std::string(80, ' '));
}

// A label turns green when the viewed sector buys one of the pair and sells the other, and the
// neighbour does the reverse. In row 9 sector 12 sells both Fuel Ore and Equipment and the viewed
// sector buys both: the letters are opposite, but there is nothing to carry back, so that label
// stays grey.
TEST_F(Viewer, PairLabelsAreGreenOnlyForOppositeTrades) {
  Display(SixNeighbours(), "10");
  auto label_attr = [&](int row, int column) { return Attr(row, column); };
  // Columns of the three labels behind "  Sector   nn : ".
  const int ore_org = 17, ore_equ = 35, org_equ = 54;
  constexpr uint8_t kGrey = 0x08;
  struct Case {
    int row;
    uint8_t ore_org, ore_equ, org_equ;
  };
  // Viewed " - ": Ore B, Org S, Equ B.
  const Case cases[] = {
      {6, kBrightGreen, kGrey, kGrey},         // 11 "-  ": Ore S, Org B
      {9, kBrightGreen, kGrey, kBrightGreen},  // 12 "- -": both pairs
      {12, kGrey, kGrey, kGrey},               // 13 "   ": the neighbour buys all three
      {15, kGrey, kGrey, kBrightGreen},        // 14 "  -": Org B, Equ S
      {18, kGrey, kGrey, kGrey},               // 15 "---": Organics the same letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(label_attr(c.row, ore_org), c.ore_org) << c.row;
    EXPECT_EQ(label_attr(c.row, ore_equ), c.ore_equ) << c.row;
    EXPECT_EQ(label_attr(c.row, org_equ), c.org_equ) << c.row;
  }
}

// The numbers start at column 17, behind the 16 characters of "Warps Lead To : ". The colour goes
// by number and not by position: 10 is first in row 7 but second in row 13.
TEST_F(Viewer, TheViewedSectorAloneIsBrightGreen) {
  Display(SixNeighbours(), "10");
  // Row 7: "Warps Lead To : 10 20 "
  EXPECT_EQ(Attr(7, 17), kBrightGreen);
  EXPECT_EQ(Attr(7, 18), kBrightGreen);
  EXPECT_EQ(Attr(7, 20), kGreen);
  // Row 13: "Warps Lead To : 14 10 30 "
  EXPECT_EQ(Attr(13, 17), kGreen);
  EXPECT_EQ(Attr(13, 20), kBrightGreen);
  EXPECT_EQ(Attr(13, 23), kGreen);
  // Row 10: the unvisited text in white.
  EXPECT_EQ(Attr(10, 19), 0x07);
}

// Sector 31 has no port and a 0 as its first warp, so it gets neither a warps row nor a rule, and
// sector 32 follows at row 7 instead of row 9.
TEST_F(Viewer, NeverVisitedNeighbourTakesOneRow) {
  std::map<int, Sector> u = {
      {30, {{"31", "32", "0", "33"}, "-  "}},
      {31, {{"0"}, "0  "}},
      {32, {{"30"}, " - "}},
      {33, {{"30"}, " - "}},  // after the "0" slot: never listed
  };
  Display(u, "30");
  EXPECT_EQ(Row(6), Pad("  Sector   31 : Never Visited", 80));
  EXPECT_EQ(Row(7).substr(0, 16), "  Sector   32 : ");
  EXPECT_EQ(Row(8), Pad("Warps Lead To : 30 ", 80));
  EXPECT_EQ(Row(9), kRule);
  EXPECT_EQ(Row(10), std::string(80, ' '));
}

TEST_F(Viewer, NeighbourWithoutPortButWithWarpsShowsDashes) {
  std::map<int, Sector> u = {
      {30, {{"31"}, "-  "}},
      {31, {{"30", "0"}, "0  "}},
  };
  Display(u, "30");
  EXPECT_EQ(Row(6), Pad("  Sector   31 : - - - - - -", 80));
  EXPECT_EQ(Row(7), Pad("Warps Lead To : 30 Unvisited or Blocked by fighters.", 80));
}

TEST_F(Viewer, ViewedSectorWithoutPortInformationShowsDashesForEveryNeighbour) {
  std::map<int, Sector> u = {
      {40, {{"41", "42"}, "0  "}},
      {41, {{"40"}, "-  "}},
      {42, {{"0"}, "0  "}},  // would be "Never Visited" next to a port
  };
  Display(u, "40");
  EXPECT_EQ(Row(4).substr(0, 23), "Fuel Ore: S 2000 (100%)");
  EXPECT_EQ(Row(6), Pad("  Sector   41 : - - - - - -", 80));
  EXPECT_EQ(Row(7), Pad("Warps Lead To : 40 ", 80));
  EXPECT_EQ(Row(9), Pad("  Sector   42 : - - - - - -", 80));
  EXPECT_EQ(Row(10), Pad("Warps Lead To : Unvisited or Blocked by fighters.", 80));
}

// The file ends at record 10, so 999 lies past its end. The display must still return normally.
// Sector 6 uses rows 6 to 8, which puts 999 at row 9.
TEST_F(Viewer, NeighbourBeyondTheFileShowsWhatABlankRecordGives) {
  std::map<int, Sector> u = {{5, {{"6", "999"}, "-  "}}, {6, {{"5"}, " - "}}};
  SectorFile file(rig.s, WriteFile(u, 10));
  Outcome out = rig.run([&] { DisplaySector(rig.s, file, "5"); });
  ASSERT_EQ(out.ending, Ending::Returned);
  EXPECT_EQ(Row(9).substr(0, 16), "  Sector  999 : ");
  EXPECT_EQ(Row(10), Pad("Warps Lead To : ", 80));
}

TEST_F(Viewer, FullRunWithLeadingBlankNoInformationAndQuit) {
  WriteFile(SixNeighbours());
  Keys("alpha\r 10\r");  // the first number keeps its blank in the heading
  Keys("99\r");          // no information: row 2 only
  Keys("0\r");
  Outcome out = rig.run([&] { ShowSectorInformation(rig.s); });
  EXPECT_EQ(out.ending, Ending::ShowMainScreen);
  EXPECT_EQ(rig.s.PendingKey, "\r");
  EXPECT_EQ(rig.s.FilesInUse[3], rig.s.ConfigText(1) + "ALPHA.ZAX");
  EXPECT_EQ(rig.s.SectorFileName, "");
  EXPECT_EQ(rig.p.channels.free_channel(), 3);  // the sector file is closed
  EXPECT_EQ(Row(2), Pad("NO INFORMATION AVAILABLE.", 80));
  EXPECT_EQ(Row(6).substr(0, 16), "  Sector   11 : ");  // the old display stays
  EXPECT_EQ(Row(7).substr(0, 19), "Warps Lead To : 10 ");
  EXPECT_EQ(Attr(7, 17), kBrightGreen);  // compared without the blank
  const std::string& t = rig.p.console.transcript();
  EXPECT_NE(t.find("Stats for Sector \x1b[1;33;40m 10\x1b[1;35;40m at last"), std::string::npos);
  EXPECT_NE(t.find("\x1b[0;37;40m\x1b[24;1HSector number(0 to quit):"), std::string::npos);
  // The 25 characters of the message and 38 blanks make 63, enough to cover the 44 of the heading
  // that stood on row 2.
  EXPECT_NE(t.find("\x1b[2;1H\x1b[0;37;40mNO INFORMATION AVAILABLE." + std::string(38, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_EQ(rig.sent, "");  // purely local
}

// 1000 and 1 are accepted, while 1001 ends the run as 0 does. The two sectors lead to each other,
// so the last screen shows which was viewed last.
TEST_F(Viewer, LaterNumbersAreTrimmedAndTheBoundsAreInclusive) {
  std::map<int, Sector> u = {{1, {{"1000"}, "-  "}}, {1000, {{"1"}, " - "}}};
  WriteFile(u, 1000);
  Keys("alpha\r1000\r 1\r1001\r");
  Outcome out = rig.run([&] { ShowSectorInformation(rig.s); });
  EXPECT_EQ(out.ending, Ending::ShowMainScreen);
  EXPECT_EQ(Row(2), Pad("Stats for Sector 1 at last sector download", 80));
  EXPECT_EQ(Row(6).substr(0, 16), "  Sector 1000 : ");
  EXPECT_EQ(Row(7), Pad("Warps Lead To : 1 ", 80));
  EXPECT_EQ(Attr(7, 17), kBrightGreen);
  EXPECT_EQ(rig.p.channels.free_channel(), 3);
}

// A bad, unknown or empty file name resumes the main loop. With a good file, a number that is 0,
// too large or no number at all goes to the main screen.
TEST_F(Viewer, EndingsBeforeTheFirstDisplay) {
  struct Case {
    const char* keys;
    bool file_there;
    Ending ending;
    const char* screen_tail;
  };
  const Case cases[] = {
      {"al1\r", true, Ending::ResumeMainLoop, "Invalid Filename. Aborting function.\r\n"},
      {"alpha\r0\r", true, Ending::ShowMainScreen, "\r\r\n\x1b[1;37;40m\r\n"},
      {"alpha\r1001\r", true, Ending::ShowMainScreen, "\r\r\n\x1b[1;37;40m\r\n"},
      {"alpha\rx\r", true, Ending::ShowMainScreen, "\r\r\n\x1b[1;37;40m\r\n"},
      {"beta\r5\r", true, Ending::ResumeMainLoop, "\x1b[0;37;40mFunction Aborted!\r\n"},
      {"\r5\r", true, Ending::ResumeMainLoop, "\x1b[0;37;40mFunction Aborted!\r\n"},
  };
  WriteFile(SixNeighbours());
  for (const Case& c : cases) {
    // A new rig for each case keeps unread keys and open channels from reaching the next one; only
    // the directory is shared.
    Rig r;
    r.s.EscPrefix = "\x1b[";
    r.s.ConfigText(1) = rig.s.ConfigText(1);
    for (const char* k = c.keys; *k; ++k) r.keys->push(std::string(1, *k));
    Outcome out = r.run([&] { ShowSectorInformation(r.s); });
    EXPECT_EQ(out.ending, c.ending) << c.keys;
    std::string screen = r.take_screen_bytes();
    std::string tail = c.screen_tail;
    // Without this check the unsigned subtraction below would wrap when the output is shorter than
    // the tail.
    ASSERT_GE(screen.size(), tail.size()) << c.keys;
    EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail) << c.keys;
    EXPECT_EQ(r.p.channels.free_channel(), 3) << c.keys;
    EXPECT_EQ(r.s.PendingKey, "\r") << c.keys;
  }
}

}  // namespace
}  // namespace dorvane::testing
