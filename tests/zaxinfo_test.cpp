/*
 * Builds sector files byte by byte and checks what is made of them: trade routes, the notice about
 * damaged records and the coloured display of a sector. The fixture writes ALPHA.ZAX in a
 * temporary directory, which a test reads into a book or opens on a screen driven by queued keys.
 * To compare the two programs' displays, the same file is shown through ShowSectorInformation and
 * BrowseSectorFile, each in a rig of its own, and the captured consoles must agree cell by cell.
 * The command line is tested apart, with a function standing in for the file system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "sectors/viewer.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"
#include "tools/zaxinfo/zaxinfo_book.h"
#include "tools/zaxinfo/zaxinfo_command.h"
#include "tools/zaxinfo/zaxinfo_routes.h"
#include "tools/zaxinfo/zaxinfo_screens.h"
#include "tools/zaxset/zaxset_host.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
// Takes text, not a number, so that a fixture can put something like "5x" in a warp's place. More
// than four characters would make the count of blanks wrap round.
std::string Slot(const std::string& n) { return n == "0" ? "0   " : std::string(4 - n.size(), ' ') + n; }

// A record as the compiler writes it: the sector's own number, its warps;
// a port as direction letters (B blank, S "-") with amounts, or none.
struct Port {
  std::string directions;  // "BSB"
  // Text as well, for amounts that are no numbers; up to four characters each, or the columns
  // behind would shift.
  std::array<std::string, 3> amounts;
};
// A null port is written as a single 0 after five blanks. The fields add up to 2 + 40 + 45 + 60 =
// 147 bytes, so a record's place in the file follows from its number.
std::string Record(int sector, std::vector<std::string> warps, const Port* port, const std::string& note = "") {
  std::string w = Slot(std::to_string(sector));
  for (const std::string& n : warps) w += " " + Slot(n);
  std::string p = "     ";
  if (!port) {
    p += "0";
  } else {
    for (int c = 0; c < 3; ++c)
      p += std::string(port->directions[c] == 'B' ? " " : "-") + " " +
           Pad(std::string(4 - port->amounts[c].size(), ' ') + port->amounts[c], 4) + " 100% ";
  }
  return "  " + Pad(w, 40) + Pad(p, 45) + Pad(note, 60);
}

class Zaxinfo : public ::testing::Test {
 protected:
  // Every test of this fixture displays or reads through rig.s, so the session is prepared before
  // its body runs.
  void SetUp() override { PrepareToolSession(rig.s); }

  // Records 1 to the highest given; the others blank. tail: bytes after them.
  std::string WriteFile(const std::map<int, std::string>& records, const std::string& tail = "") {
    std::string bytes;
    // The map is in order of number, so its last key is the highest; it must not be empty. Gaps
    // are filled with 147 blanks, because a record is found by its place: record 10 starts at byte
    // 9 * 147 = 1323 even when 1 to 9 are not given.
    for (int n = 1; n <= records.rbegin()->first; ++n)
      bytes += records.count(n) ? records.at(n) : std::string(147, ' ');
    // The same name each time, so a second call replaces the file. F5Screen relies on it when it
    // types "alpha".
    std::string path = (dir_ / "ALPHA.ZAX").string();
    std::ofstream(path, std::ios::binary) << bytes + tail;
    return path;
  }

  // Eight sectors: 1 and 2 opposite ports with warps both ways, 3 a port
  // with a warp back to 1, 5 a port that 1 leads to with no way back, 4 no
  // port, 6 and 7 records with bytes the layout never holds.
  std::string Fixture() {
    // The amount of hostile is Esc and "[2J", the terminal's sequence to clear the screen. It is
    // exactly four bytes, so the record keeps its length and only its contents are wrong.
    static const Port bsb{"BSB", {"1000", "2000", "500"}}, sbs{"SBS", {"1500", "900", "700"}},
        sbb{"SBB", {"300", "300", "300"}}, big_sbs{"SBS", {"2000", "2000", "2000"}},
        hostile{"SBS", {"\x1b[2J", "1", "1"}};
    // Eight records and the 7 bytes of "partial", 1183 in all. Sector 1 names 2 twice, which must
    // not double its routes.
    return WriteFile({{1, Record(1, {"2", "3", "5", "2"}, &bsb)},
                      {2, Record(2, {"1", "4"}, &sbs, "12-22-2026 later notes")},
                      {3, Record(3, {"1"}, &sbb)},
                      {4, Record(4, {"2"}, nullptr)},
                      {5, Record(5, {"6", "7"}, &big_sbs)},
                      {6, Record(6, {"5"}, &hostile)},
                      {7, Record(7, {"5x"}, &sbs)},
                      {8, Record(8, {"0"}, nullptr)}},
                     "partial");
  }

  Rig rig;
  const TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(Zaxinfo, RoutesPairNeighbouringPortsBestFirst) {
  SectorBook book = ReadSectorBook(rig.s, Fixture());
  // An amount is the smallest of the four that limit the trade. Between 1 and 2, Fuel Ore allows
  // 1000 and 1500 and Organics 2000 and 900, so 900; for Organics and Equipment the 500 that 1
  // buys is the limit.
  std::vector<TradeRoute> routes = FindTradeRoutes(book);
  struct Want {
    long from, to;
    bool both_ways;
    std::string label;
    long amount;
  };
  // Both ways before one way, then the larger amount. 1 and 2 trade two
  // pairs; 1 and 3 one; 1 leads to 5 without a way back; the doubled warp
  // of 1, the port-less 4 and the unsound 6 and 7 give none.
  const Want want[] = {
      {1, 2, true, "Fuel Ore/Organics ", 900},   {1, 2, true, "Organics/Equipment ", 500},
      {1, 3, true, "Fuel Ore/Organics ", 300},   {1, 5, false, "Fuel Ore/Organics ", 1000},
      {1, 5, false, "Organics/Equipment ", 500},
  };
  // Must stop the test on a difference, since the loop below takes its index from routes and would
  // run past the end of want.
  ASSERT_EQ(routes.size(), std::size(want));
  for (size_t i = 0; i < routes.size(); ++i) {
    EXPECT_EQ(routes[i].from, want[i].from) << i;
    EXPECT_EQ(routes[i].to, want[i].to) << i;
    EXPECT_EQ(routes[i].both_ways, want[i].both_ways) << i;
    EXPECT_EQ(routes[i].pair->label, want[i].label) << i;
    EXPECT_EQ(routes[i].amount, want[i].amount) << i;
  }
  // 6 and 7 have ports in their bytes, but an unsound record counts as having none.
  EXPECT_EQ(PortSectors(book), (std::vector<long>{1, 2, 3, 5}));
  // The date is taken from the start of the note, without the words after it.
  EXPECT_EQ(BustDateOf(book[2]), "12-22-2026");
  EXPECT_EQ(BustDateOf(book[1]), "");
}

TEST_F(Zaxinfo, ABrokenFileShowsItsBadRecordsAsNoInformationWithANotice) {
  SectorBook book = ReadSectorBook(rig.s, Fixture());
  EXPECT_EQ(book.whole_records, 8);
  EXPECT_EQ(book.partial_bytes, 7);
  // One amount is wrong in 6 and one warp in 7, yet each record is given up as a whole, as the
  // next two checks show.
  EXPECT_EQ(book.unexpected, 2);
  EXPECT_TRUE(HasNoInformation(book[6]));
  EXPECT_TRUE(HasNoInformation(book[7]));
  EXPECT_TRUE(HasNoInformation(book[9]));     // beyond the file
  EXPECT_TRUE(HasNoInformation(book[1001]));  // beyond the sectors
  EXPECT_FALSE(HasNoInformation(book[5]));
  // The 7 bytes left over belong to record 9, so it is both the first one missing and the one cut
  // off.
  EXPECT_EQ(BookNotice(book), "Not shown: records 9-1000 missing (9 cut off), 2 bad records (first: 6).");

  // The display of 5 reaches its unsound neighbours without writing their
  // bytes: they show as a blank record does.
  rig.p.console.clear_transcript();
  DisplaySector(rig.s, book, "5");
  // The search starts at the heading, so a clearing of the screen before it does not count.
  // Without a heading it would find nothing and pass; the check of row 2 catches that.
  EXPECT_EQ(rig.p.console.transcript().find("\x1b[2J", rig.p.console.transcript().find("Stats")), std::string::npos);
  EXPECT_EQ(rig.row(2).substr(0, 42), "Stats for Sector 5 at last sector download");
  EXPECT_EQ(rig.row(4).substr(0, 23), "Fuel Ore: S 2000 (100%)");
  const std::string labels = "Fuel Ore/Organics Fuel Ore/Equipment Organics/Equipment ";
  // The neighbours stand three rows apart, 6 in row 6 and 7 in row 9, with the labels in place but
  // no warps behind "Warps Lead To".
  EXPECT_EQ(rig.row(6).substr(0, 72), "  Sector    6 : " + labels);
  EXPECT_EQ(rig.row(7).substr(0, 20), "Warps Lead To :     ");
  EXPECT_EQ(rig.row(9).substr(0, 72), "  Sector    7 : " + labels);
}

TEST_F(Zaxinfo, TheDisplayLabelsPairsAndNeighboursAsTheViewerDoes) {
  SectorBook book = ReadSectorBook(rig.s, Fixture());
  DisplaySector(rig.s, book, "1");
  // Amounts stand at the right of four columns, hence the two blanks before 500.
  EXPECT_EQ(rig.row(4).substr(0, 75), "Fuel Ore: B 1000 (100%)  Organics: S 2000 (100%)   Equipment: B  500 (100%)");
  EXPECT_EQ(rig.row(6).substr(0, 72), "  Sector    2 : Fuel Ore/Organics Fuel Ore/Equipment Organics/Equipment ");
  EXPECT_EQ(rig.row(7).substr(0, 20), "Warps Lead To : 1 4 ");
  // Green for a pair the two ports trade, dark grey for one they do not.
  auto attr = [&](int row, int column) { return rig.p.console.display().at(row, column).attr; };
  // "  Sector    2 : " is 16 characters, so the first label starts in column 17; it is 18 long
  // with its blank, so the second starts in 35. 1 buys and 2 sells both Fuel Ore and Equipment,
  // which leaves nothing to carry back, so that pair is grey.
  EXPECT_EQ(attr(6, 17), 0x0A);  // "Fuel Ore/Organics"
  EXPECT_EQ(attr(6, 35), 0x08);  // "Fuel Ore/Equipment"
  EXPECT_EQ(attr(7, 17), 0x0A);  // the viewed sector among the neighbour's warps: bright green
}

// The console when the program waits at the row-24 prompt after the last
// of the typed sector numbers; then 0 ends the look-up.
struct Snapshot {
  // Tells a screen that was captured from one that never was, which would otherwise compare as an
  // empty display.
  bool taken = false;
  VirtualDisplay screen;
};
// Begins with the second number: the caller has pushed typed[0] with the keys that open the
// look-up. shot is held by reference until the steps run, so it must outlive the run.
void TypeNumbers(Rig& r, const std::vector<std::string>& typed, Snapshot& shot) {
  for (size_t i = 1; i < typed.size(); ++i)
    r.later([&r, t = typed[i]] {
      for (char c : t + "\r") r.keys->push(std::string(1, c));
    });
  r.later([&r, &shot] {
    // Copies the display before the 0 is pushed, since leaving the look-up would replace the
    // screen. The copy also outlives the rig.
    shot = {true, r.p.console.display()};
    for (char c : std::string("0\r")) r.keys->push(std::string(1, c));
  });
}
void Push(Rig& r, const std::string& keys) {
  for (char c : keys) r.keys->push(std::string(1, c));
}

Snapshot F5Screen(const fs::path& dir, const std::vector<std::string>& typed) {
  Rig r;
  PrepareToolSession(r.s);
  // The slash is added because the directory stands as text in the configuration; with it the
  // typed "alpha" leads to the ALPHA.ZAX of WriteFile.
  r.s.ConfigText(1) = dir.string() + "/";
  Snapshot shot;
  Push(r, "alpha\r" + typed[0] + "\r");
  TypeNumbers(r, typed, shot);
  // Keys and steps are all queued before this runs. F5 ends by asking for the main screen, where
  // the browser below simply returns.
  EXPECT_EQ(r.run([&] { ShowSectorInformation(r.s); }).ending, Ending::ShowMainScreen);
  return shot;
}

Snapshot ZaxinfoScreen(const std::string& path, const std::vector<std::string>& typed) {
  Rig r;
  PrepareToolSession(r.s);
  Snapshot shot;
  // 1 picks the sector display from the menu and takes no Enter; the number does.
  Push(r, "1" + typed[0] + "\r");
  TypeNumbers(r, typed, shot);
  // One step more than F5 needs: the 0 leads back to the menu, which has to be left as well.
  r.later([&r] { r.keys->push("\x1b"); });  // back at the menu: leave
  EXPECT_EQ(r.run([&] { BrowseSectorFile(r.s, path, "Esc leaves."); }).ending, Ending::Returned);
  return shot;
}

TEST_F(Zaxinfo, ShowsASectorCellForCellAsF5Does) {
  static const Port bsb{"BSB", {"1000", "2000", "500"}}, sbs{"SBS", {"1500", "900", "700"}},
      ssb{"SSB", {"300", "40", "9999"}}, bbb{"BBB", {"1", "22", "333"}};
  // Sector 10 has the full six neighbours, among them one with no port and one with an empty slot
  // between two warps.
  const std::map<int, std::string> full = {
      {10, Record(10, {"11", "12", "13", "14", "15", "16"}, &bsb)},
      {11, Record(11, {"10", "20"}, &sbs)},
      {12, Record(12, {"5", "0", "7"}, &ssb)},
      {13, Record(13, {"14", "10", "30"}, &bbb)},
      {14, Record(14, {"13", "0"}, nullptr)},  // no port, but warps: dashes
      {15, Record(15, {"10", "16", "17", "18", "19", "20"}, &sbs)},
      {16, Record(16, {"15"}, &bsb)},
  };
  struct Case {
    const char* what;
    std::map<int, std::string> records;
    std::vector<std::string> typed;
    // Checked on the F5 screen, so that two screens which agree but show the wrong page don't
    // pass.
    std::string row_2;  // how the display begins
  };
  // In the second case 99 follows the full display of 10, so anything left over from that page on
  // one side would show as a difference.
  const Case cases[] = {
      {"six neighbours", full, {"10"}, "Stats for Sector 10 at last"},
      {"no information after a full display", full, {"10", "99"}, "NO INFORMATION AVAILABLE.   "},
      {"a blank, a never-visited and a missing neighbour",
       {{20, Record(20, {"21", "22", "999"}, &sbs)}, {22, Record(22, {"0"}, nullptr)}, {23, Record(23, {"20"}, &bsb)}},
       {"20"},
       "Stats for Sector 20 at last"},
      {"bust dates",
       {{30, Record(30, {"31"}, &bsb, "12-22-2026 busted")}, {31, Record(31, {"30"}, &sbs, "01-02-2025")}},
       {"30"},
       "Stats for Sector 30 at last"},
      {"no port",
       {{40, Record(40, {"41", "42"}, nullptr)}, {41, Record(41, {"40"}, &sbs)}, {42, Record(42, {"0"}, nullptr)}},
       {"40"},
       "Stats for Sector 40 at last"},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile(c.records);
    // Both read the file just written, F5 by its directory and typed name, the browser by its
    // path.
    Snapshot f5 = F5Screen(dir_, c.typed), info = ZaxinfoScreen(path, c.typed);
    ASSERT_TRUE(f5.taken && info.taken) << c.what;
    EXPECT_EQ(f5.screen.row_text(2).substr(0, c.row_2.size()), c.row_2) << c.what;
    // Looks for the first column where the cells differ, attribute included; past kColumns the row
    // is equal. A difference doesn't stop the loop, so one run reports all the rows that differ.
    for (int row = 1; row <= kRows; ++row) {
      int column = 1;
      while (column <= kColumns && f5.screen.at(row, column) == info.screen.at(row, column)) ++column;
      if (column > kColumns) continue;
      ADD_FAILURE() << c.what << ": row " << row << " differs from column " << column << " (attributes "
                    << int(f5.screen.at(row, column).attr) << " and " << int(info.screen.at(row, column).attr)
                    << ")\n  F5:      " << f5.screen.row_text(row) << "\n  zaxinfo: " << info.screen.row_text(row);
    }
  }
}

TEST(ZaxinfoCommandLine, TheBoardAndTheWayBack) {
  // Only one file exists for the parser. Its directory has a blank in it, so the words alone can't
  // tell where the path begins after "my.cfg"; the file that is there decides.
  auto exists = [](const Text& path) { return path == "/my data/ALPHA.ZAX"; };
  struct Case {
    std::string tail;
    bool from_dorvane;
    std::string dorvane_command_line, sector_file;
  };
  // A leading "::" means the start came from dorvane, and what stands before the path is its
  // command line for the way back. The ending .ZAX is added where there is none; "alpha.zax" stays
  // as typed.
  const Case cases[] = {
      {"::2 2400 ./ALPHA", true, "2 2400", "./ALPHA.ZAX"},
      {"::2 2400 my.cfg /my data/ALPHA", true, "2 2400 my.cfg", "/my data/ALPHA.ZAX"},
      {"ALPHA", false, "", "ALPHA.ZAX"},
      {"data/alpha.zax", false, "", "data/alpha.zax"},
  };
  for (const Case& c : cases) {
    std::optional<InfoStart> start = ParseInfoCommandLine(c.tail, exists);
    // Stops the test before start is used without a value.
    ASSERT_TRUE(start) << c.tail;
    EXPECT_EQ(start->from_dorvane, c.from_dorvane) << c.tail;
    EXPECT_EQ(start->dorvane_command_line, c.dorvane_command_line) << c.tail;
    EXPECT_EQ(start->sector_file, c.sector_file) << c.tail;
  }
  // An empty command line names no file, so there is no start at all.
  EXPECT_FALSE(ParseInfoCommandLine("", exists));
}

}  // namespace
}  // namespace dorvane::testing
