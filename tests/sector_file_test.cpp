/*
 * Checks the fixed-width sector records, the files made of them and the prompt that asks for a
 * file's name. The helpers build expected bytes by hand, so the code under test is measured
 * against a separate picture of the layout. The fixture keeps real files in a temporary directory,
 * which the tests hand by path to the reader and to the date update, then read back byte for byte.
 * Prompt tests queue all keys first, run the prompt through the rig, and compare the ending, the
 * state left behind and the raw screen bytes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sectors/sector_file.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

// Cuts as well as pads: a string longer than the width loses its tail.
std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
// Takes at most four characters; with more, the unsigned subtraction would wrap round to a huge
// length.
std::string Slot(const std::string& n) { return std::string(4 - n.size(), ' ') + n; }

// A WarpField: the four-character place, then the six slots, each behind a blank.
std::string Warps(const std::string& own, std::initializer_list<std::string> slots) {
  // Slot k therefore starts at offset 5k: slot 1 at 5, slot 4 at 20. Six slots would end at 34,
  // and the rest up to 40 is blank.
  std::string w = Slot(own);
  for (const std::string& n : slots) w += " " + Slot(n);
  return Pad(w, 40);
}

// The widths put the warps at offset 2, the port at 42 and the note at 87, 147 bytes in all with
// no line end between records.
std::string Record(const std::string& head, const std::string& warps, const std::string& port,
                   const std::string& note) {
  return Pad(head, 2) + Pad(warps, 40) + Pad(port, 45) + Pad(note, 60);
}

std::string ReadAll(const std::filesystem::path& path) {
  // Binary mode keeps every byte as stored, which the whole-file comparisons depend on.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SectorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash matters because file names are joined to this text with no separator
    // added.
    rig.s.ConfigText(1) = dir_.string() + "/";
    rig.s.TitleBar = std::string(80, '=');
  }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  Rig rig;
  const TempDir temp_;
  // Must stay below temp_: members are initialised in the order of declaration, and this one asks
  // temp_ for its path.
  const std::filesystem::path dir_ = temp_.path();
};

TEST(SectorRecordFields, NoInformationTest) {
  struct Case {
    const char* what;
    std::string warps;
    bool none;
  };
  // Slot 1 decides the answer: a number in slot 2 or in the place before the slots does not help,
  // and letters count as no number.
  const Case cases[] = {
      {"all blank", std::string(40, ' '), true},
      {"slot 1 zero", Warps("", {"0"}), true},
      {"slot 1 zero, slot 2 a number", Warps("", {"0", "12"}), true},
      {"only the place holds a number", Warps("77", {}), true},
      {"slot 1 a number", Warps("5", {"12"}), false},
      {"slot 1 left-aligned", "     12  ", false},
      {"letters", Warps("", {"ab"}), true},
  };
  for (const Case& c : cases) {
    SectorRecord r{"", c.warps, "", ""};
    EXPECT_EQ(HasNoInformation(r), c.none) << c.what;
  }
}

TEST(SectorRecordFields, SlotsDirectionsAmountsPercentages) {
  std::string warps = Warps("5", {"12", "0", "999", "1000"});
  EXPECT_EQ(WarpSlot(warps, 1), "  12");
  EXPECT_EQ(WarpSlot(warps, 2), "   0");
  EXPECT_EQ(WarpSlot(warps, 4), "1000");
  EXPECT_EQ(WarpSlot(warps, 6), "    ");
  //                  123456789012345678901234567890123456789012345
  std::string port = "     0 2000 100% - 1500  90%    800  45%     ";
  // Each commodity takes twelve characters from offset 5: direction, blank, four of amount, blank,
  // four of percentage, blank. The directions thus stand at 5, 17 and 29.
  EXPECT_EQ(DirectionChar(port, kFuelOre), '0');
  EXPECT_EQ(DirectionChar(port, kOrganics), '-');
  EXPECT_EQ(DirectionChar(port, kEquipment), ' ');
  EXPECT_EQ(DirectionLetter('-'), "S");
  EXPECT_EQ(DirectionLetter('0'), "S");
  EXPECT_EQ(DirectionLetter(' '), "B");
  EXPECT_EQ(AmountText(port, kFuelOre), "2000");
  EXPECT_EQ(PercentageText(port, kOrganics), " 90%");
  EXPECT_EQ(AmountText(port, kEquipment), " 800");
  EXPECT_EQ(PercentageText(port, kEquipment), " 45%");
  // The "0" at offset 5 means no port information even though amounts follow; the extra blank
  // below moves it to offset 6, and the answer changes.
  EXPECT_TRUE(HasNoPortInformation(port));
  EXPECT_FALSE(HasNoPortInformation(" " + port));
  // A field cut short reads as blanks, never past its end.
  EXPECT_EQ(DirectionChar("", kEquipment), ' ');
  EXPECT_EQ(AmountText("", kEquipment), "");
}

TEST_F(SectorFileTest, NamesUseLineOneExactly) {
  rig.s.ConfigText(1) = "C:\\DATA\\";
  EXPECT_EQ(SectorFilePath(rig.s, "ALPHA"), "C:\\DATA\\ALPHA.ZAX");
  EXPECT_EQ(CaptureFilePath(rig.s, "ALPHA"), "C:\\DATA\\ALPHA.TMP");
  rig.s.ConfigText(1) = "";
  EXPECT_EQ(SectorFilePath(rig.s, "B"), "B.ZAX");
}

TEST_F(SectorFileTest, GetReadsRecordsAndNamesOutsideTheFileReadAsNoInformation) {
  std::string r1 = Record("H1", Warps("1", {"2", "3"}), "     - 2000 100%", "note one");
  std::string r2 = Record("H2", Warps("2", {"1"}), "     0", "02-01-2020 rest");
  auto path = Write("ALPHA.ZAX", r1 + r2 + "partial record");
  SectorFile file(rig.s, path.string());
  // The 14 bytes after the second record do not make a whole one and are not counted.
  EXPECT_EQ(file.records(), 2);
  SectorRecord got = file.get(2);
  EXPECT_EQ(got.HeadField, "H2");
  EXPECT_EQ(got.WarpField, r2.substr(2, 40));
  EXPECT_EQ(got.PortField, r2.substr(42, 45));
  EXPECT_EQ(got.NoteField, r2.substr(87, 60));
  EXPECT_FALSE(HasNoInformation(file.get(1)));
  // 3 is where the partial record lies, 1.5 must not be rounded to a neighbour, and 1e30 fits no
  // integer type.
  for (Extended n : {0.0L, -1.0L, 1.5L, 3.0L, 1001.0L, 70000.0L, 1e30L}) {
    SectorRecord r = file.get(n);
    EXPECT_TRUE(HasNoInformation(r)) << static_cast<double>(n);
    EXPECT_EQ(r.WarpField, std::string(40, ' '));
    EXPECT_EQ(r.PortField.size(), 45u);
  }
  file.close();
  file.close();  // closing twice is harmless
}

// The record's bytes as zaxcon writes them and as the file reader takes
// them apart: each field at its offset, cut or padded to its width.
TEST_F(SectorFileTest, RecordBytesAreWhatTheReaderReads) {
  // The head is one character short and the port field, at 56 characters, is 11 too long, so both
  // padding and cutting are exercised.
  const SectorRecord written{"H", Warps("7", {"8", "9"}), "     - 1000  50%" + std::string(40, '#'), "12-22-2026 x"};
  const std::string bytes = RecordBytes(written);
  ASSERT_EQ(bytes.size(), 147u);
  EXPECT_EQ(bytes, Record("H", written.WarpField, written.PortField.substr(0, 45), "12-22-2026 x"));
  auto path = Write("ALPHA.ZAX", bytes + bytes);
  // Reading the second copy shows that the reader steps by exactly one record length.
  SectorFile file(rig.s, path.string());
  for (const SectorRecord& r : {file.get(2), RecordFromBytes(bytes)}) {
    EXPECT_EQ(r.HeadField, "H ");
    EXPECT_EQ(r.WarpField, written.WarpField);
    EXPECT_EQ(r.PortField, written.PortField.substr(0, 45));
    EXPECT_EQ(r.NoteField, Pad("12-22-2026 x", 60));
  }
  // Bytes cut short: what is missing reads as blanks.
  SectorRecord cut = RecordFromBytes(bytes.substr(0, 50));
  EXPECT_EQ(cut.WarpField, written.WarpField);
  EXPECT_EQ(cut.PortField, Pad("     - 1", 45));
  EXPECT_EQ(cut.NoteField, std::string(60, ' '));
}

TEST_F(SectorFileTest, RecordBustChangesTheDateAndNothingElse) {
  std::string before;
  for (int n = 1; n <= 3; ++n)
    before += Record("H" + std::to_string(n), Warps(std::to_string(n), {"7", "8"}), "     - 1000  50%",
                     "01-01-1999" + std::string(49, '.') + "!");
  auto path = Write("ALPHA.ZAX", before);
  rig.process->date = "12-22-2026";
  ASSERT_TRUE(RecordBust(rig.s, path.string(), 2));
  std::string after = ReadAll(path);
  std::string expected = before;
  // Record 2 starts at 147 and its note 87 further on, so the ten date characters lie at 234.
  expected.replace(147 + 87, 10, "12-22-2026");
  EXPECT_EQ(after, expected);
  // The channel is given back.
  EXPECT_EQ(rig.p.channels.free_channel(), 3);

  ASSERT_TRUE(RecordBust(rig.s, path.string(), 3));
  // The expected text still carries the first change, so the second update must leave record 2 as
  // it was.
  expected.replace(2 * 147 + 87, 10, "12-22-2026");
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(SectorFileTest, RecordBustNeverMakesTheFileLonger) {
  std::string before = Record("H1", Warps("1", {"2"}), "", "") + Record("H2", Warps("2", {"1"}), "", "");
  auto path = Write("ALPHA.ZAX", before);
  // 3 is the first number past the end, where a plain write would append a record.
  for (Extended n : {3.0L, 1000.0L, 0.0L, 1.5L}) {
    EXPECT_FALSE(RecordBust(rig.s, path.string(), n)) << static_cast<double>(n);
    EXPECT_EQ(ReadAll(path), before);
  }
}

TEST_F(SectorFileTest, BoardNamePromptRaisesTheName) {
  rig.keys->push("a");
  rig.keys->push("l");
  rig.keys->push("x");
  rig.keys->push(Ext(75));  // the left arrow takes the "x" back
  rig.keys->push("p");
  rig.keys->push("h");
  rig.keys->push("a");
  rig.keys->push("\r");
  Text name;
  Outcome out = rig.run([&] { name = BoardNamePrompt(rig.s, true); });
  ASSERT_EQ(out.ending, Ending::Returned);
  EXPECT_EQ(name, "ALPHA");
  EXPECT_EQ(rig.s.FilesInUse[3], "ALPHA");
  std::string E = "\x1b[";
  std::string screen = rig.take_screen_bytes();
  // The bar of 80 "=" is the TitleBar from SetUp.
  std::string expected_head = E + "1;37;40m" + E + "2J" + std::string(80, '=') + E + "1;37;47m" + "\xdd" +
                              " Please enter the 6 letter combination you have designated for this BBS below." + E +
                              "1;30;47m" + "\xde" + E + "1;37;44m" + "\xdd" + std::string(78, ' ') + E + "1;30;44m" +
                              "\xde" + E + "3;3H" + E + "1;37;44mSector Information Filename:";
  EXPECT_EQ(screen.substr(0, expected_head.size()), expected_head);
  // With the edge character on either side, 78 makes a full row of 80 columns.
  EXPECT_EQ(std::string(" Please enter the 6 letter combination you have designated for this BBS below.").size(), 78u);
}

TEST_F(SectorFileTest, BoardNamePromptRefusesAnythingButLetters) {
  struct Case {
    std::vector<std::string> keys;
    bool list_before_test;
    const char* listed;
  };
  const Case cases[] = {
      {{"a", "1", "\r"}, true, "A1"},
      {{"a", " ", "b", "\r"}, true, "A B"},
      {{" ", "a", "\r"}, false, "before"},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case keeps keys and screen bytes from carrying over.
    Rig r;
    r.s.EscPrefix = "\x1b[";
    r.s.FilesInUse[3] = "before";
    for (const auto& k : c.keys) r.keys->push(k);
    Outcome out = r.run([&] { BoardNamePrompt(r.s, c.list_before_test); });
    // A refused name does not return to the caller; control goes back to the main loop.
    EXPECT_EQ(out.ending, Ending::ResumeMainLoop);
    // With the flag set, the raised name is stored before it is tested, so even a refused "A1"
    // stays listed; without it the old entry survives.
    EXPECT_EQ(r.s.FilesInUse[3], c.listed);
    EXPECT_EQ(r.s.PendingKey, "\r");
    std::string screen = r.take_screen_bytes();
    std::string tail = "\r\r\n\x1b[5;1H\x1b[1;37;40mInvalid Filename. Aborting function.\r\n";
    ASSERT_GE(screen.size(), tail.size());
    EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
  }
  // Empty passes: Esc and Enter on an empty field.
  for (const char* key : {"\x1b", "\r"}) {
    Rig r;
    r.keys->push(key);
    // Starts non-empty so that the check below proves the prompt's result was assigned.
    Text name = "x";
    EXPECT_EQ(r.run([&] { name = BoardNamePrompt(r.s, false); }).ending, Ending::Returned);
    EXPECT_EQ(name, "");
  }
}

TEST_F(SectorFileTest, MissingFileMessage) {
  ShowMissingFileMessage(rig.s);
  EXPECT_EQ(rig.take_screen_bytes(),
            "\r\r\n\x1b[1;31;40mZAXCON BUILT FILE DOES NOT EXIST!\r\n"
            "\x1b[0;37;40mYou need to do a sector download (F4 key) and compile it to the ZAX format.\r\n"
            "\x1b[0;37;40mFunction Aborted!\r\n");
}

}  // namespace
}  // namespace dorvane::testing
