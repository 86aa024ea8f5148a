// Courses and nearest ports from zaxinfo's command line and its menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"
#include "tools/zaxinfo/zaxinfo_screens.h"
#include "tools/zaxinfo/zaxinfo_script.h"
#include "tools/zaxset/zaxset_host.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

// Sets the length both ways: a shorter text is filled with blanks, a longer one is cut to width.
std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
// Four characters wide: 0 stands at the left as "0   ", other numbers at the right, 12 as "  12".
// A number of more than four digits would make the count of blanks wrap round, so n must stay
// below 10000.
std::string Slot(int n) {
  return n == 0 ? "0   " : Pad(std::string(4 - std::to_string(n).size(), ' ') + std::to_string(n), 4);
}

// head, the sector and its slots, a port's letters ("" none), a bust date.
std::string Record(const std::string& head, int n, const std::vector<int>& slots, const std::string& port,
                   const std::string& bust = "") {
  // The own number takes 4 columns and a slot 5 more, so seven slots (4 + 35 = 39) still fit the
  // 40 that Pad leaves them.
  std::string w = Slot(n);
  for (int s : slots) w += " " + Slot(s);
  // Five blanks lead in, then each letter takes 12 columns: a blank for B or "-" for another
  // letter, and 11 of amount and percentage. Three letters make 5 + 36 = 41 of the 45 columns.
  std::string p = "     ";
  if (port.empty()) p += "0";
  for (char d : port) p += std::string(d == 'B' ? " " : "-") + "  500 100% ";
  // 2 + 40 + 45 + 60 = 147 bytes, the record length the messages below name. A field of another
  // width would shift every record after it.
  return Pad(head, 2) + Pad(w, 40) + Pad(p, 45) + Pad(bust, 60);
}

class ZaxinfoCourses : public ::testing::Test {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the bytes are in the file
  // before the path is returned. Writing a name again replaces the earlier file.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // 1 <-> 2 <-> 4, 1 -> 3 (fighters) -> 4, 4 -> 5 one way, 5 has a bust
  // and leads only to 6, unknown; 7 reached by nothing. Records 1 to 1000, as zaxcon writes them.
  std::string Universe() {
    // The 0 between 2 and 3 in sector 1 is an empty slot, not the end of the list: the course from
    // 1 to 3 is found only by a reader that goes on past it. Sector 6 has a record, but with
    // neither port nor warp it counts as unknown.
    std::string bytes = Record("", 1, {2, 0, 3}, "BSB") + Record("", 2, {1, 4}, "SBS") + Record("F", 3, {4}, "SSS") +
                        Record("", 4, {2, 5}, "BBS") + Record("", 5, {6}, "SSB", "12-20-2026") +
                        Record("", 6, {0}, "") + Record("", 7, {1}, "BBB");
    // The blank rest brings the file to its full 1000 records. With fewer, a notice of missing
    // records would go to err, which CommandLineAnswers expects to be empty.
    for (int n = 8; n <= 1000; ++n) bytes += Record("", n, {}, "");
    return Write("ALPHA.ZAX", bytes);
  }
  // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its path from tmp_.
  dorvane::testing::TempDir tmp_;
  const fs::path dir_ = tmp_.path();
};

struct Answer {
  int status;
  std::string out, err;
};
// Runs one request with both streams caught. A request that is not a script's gives no status,
// which becomes -1 here so that it can't pass for an expected 0, 1 or 2.
Answer Ask(std::vector<std::string> args) {
  std::ostringstream out, err;
  std::optional<int> status = AnswerScriptRequest(args, out, err);
  return {status.value_or(-1), out.str(), err.str()};
}

// Status 0 means an answer and 1 that there is none; both are told on out. From 1 to 5 the ways by
// 2 and 4 and by 3 and 4 are equally long, three warps, and the one without fighters must win. To
// 3 itself there is no other way, so the course is given with a warning. A commodity may be a name
// in either case, the word "Fuel" or a number.
TEST_F(ZaxinfoCourses, CommandLineAnswers) {
  const std::string file = Universe();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"--course", "1", "5"},
       0,
       "Course from 1 to 5: 3 warps.\n"
       "   0       1   class 2 (BSB)\n"
       "   1       2   class 5 (SBS)\n"
       "   2       4   class 1 (BBS)\n"
       "   3       5   class 4 (SSB)      bust 12-20-2026\n"},
      {{"--course", "1", "3"},
       0,
       "Course from 1 to 3: 1 warp.\n"
       "   0       1   class 2 (BSB)\n"
       "   1       3   class 7 (SSS)      fighters\n"
       "No way round fighters: the course passes a sector they hold.\n"},
      {{"--course", "5", "7"}, 1, "No course from 5 to 7 by the warps the file knows.\n"},
      {{"--course", "1", "6"}, 1, "Sector 6 is unknown: the file holds nothing about it.\n"},
      {{"--nearest", "1", "sells", "equipment"},
       0,
       "The nearest port that sells Equipment is 2, 1 warp from 1.\n"
       "   0       1   class 2 (BSB)\n"
       "   1       2   class 5 (SBS)\n"},
      {{"--nearest", "4", "BUYS", "Fuel"}, 0, "The port in 4 itself buys Fuel Ore.\n   0       4   class 1 (BBS)\n"},
      {{"--nearest", "5", "buys", "1"}, 1, "No port within reach of 5 buys Fuel Ore.\n"},
  };
  for (Case& c : cases) {
    // The file is the last argument of every case, so it is added here; that is why the loop takes
    // the cases by a reference it can change.
    c.args.push_back(file);
    Answer a = Ask(c.args);
    EXPECT_EQ(a.status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(a.out, c.out) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(a.err, "") << c.args[0] << " " << c.args[1];
  }
  // The check is for an optional without a value; a status of 0 would count as true and fail it.
  EXPECT_FALSE(AnswerScriptRequest({file}, std::cout, std::cerr)) << "a bare file is for the screens";
}

// Requests that can't be carried out give status 2, one message on err and nothing on out, so a
// script never takes an error for an answer.
TEST_F(ZaxinfoCourses, BadInputIsToldAndNeverAnswered) {
  const std::string file = Universe();
  // Two whole records, 294 bytes. The first 100 bytes are less than one record and make CUT.ZAX.
  std::string sound = Record("", 1, {2}, "BSB") + Record("", 2, {1}, "SBS");
  std::string text_file;
  // Each piece is filled to 147 bytes, so the file has the length of three whole records and must
  // be refused for its contents, not for its size.
  for (int i = 0; i < 3; ++i) text_file += Pad("This is a letter, not a sector file.\r\n\x01\x02", 147);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--course", "0", "5", file}, "zaxinfo: \"0\" is no sector from 1 to 1000.\n"},
      {{"--course", "1", "1001", file}, "zaxinfo: \"1001\" is no sector from 1 to 1000.\n"},
      {{"--course", "1", "x", file}, "zaxinfo: \"x\" is no sector from 1 to 1000.\n"},
      {{"--course", "1", file}, "Usage: zaxinfo --course FROM TO FILE\n"},
      {{"--nearest", "1", "steals", "ore", file}, "zaxinfo: \"steals\" is neither buys nor sells.\n"},
      {{"--nearest", "1", "buys", "gold", file}, "zaxinfo: \"gold\" is no commodity (ore, organics, equipment).\n"},
      {{"--course", "1", "2", (dir_ / "NONE.ZAX").string()},
       "zaxinfo: File " + (dir_ / "NONE.ZAX").string() + " was not found.\n"},
      {{"--course", "1", "2", Write("CUT.ZAX", sound.substr(0, 100))},
       "zaxinfo: " + (dir_ / "CUT.ZAX").string() + " holds no whole 147-byte sector record (100 bytes).\n"},
      {{"--course", "1", "2", Write("EMPTY.ZAX", "")},
       "zaxinfo: " + (dir_ / "EMPTY.ZAX").string() + " holds no whole 147-byte sector record (0 bytes).\n"},
      {{"--course", "1", "2", Write("TEXT.ZAX", text_file)},
       "zaxinfo: " + (dir_ / "TEXT.ZAX").string() + " holds no sector this program can read (3 damaged records).\n"},
      {{"--course", "1", "2", dir_.string()}, "zaxinfo: File " + dir_.string() + " was not found.\n"},
  };
  for (const Case& c : cases) {
    Answer a = Ask(c.args);
    EXPECT_EQ(a.status, 2) << c.err;
    EXPECT_EQ(a.out, "") << c.err;
    EXPECT_EQ(a.err, c.err);
  }
  // Fewer records, the last cut off: the course over what is whole, what is missing told.
  Answer short_file = Ask({"--course", "2", "1", Write("SHORT.ZAX", sound + sound.substr(0, 20))});
  // 294 + 20 bytes are two whole records and the start of a third. That is enough for the course,
  // so the status is 0 although a notice is given.
  EXPECT_EQ(short_file.status, 0);
  EXPECT_EQ(short_file.out,
            "Course from 2 to 1: 1 warp.\n   0       2   class 5 (SBS)\n   1       1   class 2 (BSB)\n");
  // The notice goes to err, which leaves the course on out as it would be for a full file.
  EXPECT_EQ(short_file.err,
            "zaxinfo: " + (dir_ / "SHORT.ZAX").string() + ": Not shown: records 3-1000 missing (3 cut off).\n");
}

// The file against the one zaxcon kept: a class changed, a warp gone (not
// news), a bust recorded, a port lost (not news either).
TEST_F(ZaxinfoCourses, ChangesSinceTheKeptFile) {
  const std::string file = Universe();
  // Asked before ALPHA.OLD is written, as this case needs the kept file to be absent. Its name is
  // the sector file's with the ending changed.
  Answer none = Ask({"--changes", file});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "No earlier download to compare with: " + (dir_ / "ALPHA.OLD").string() +
                          " is made when zaxcon replaces " + file + ".\n");
  // Against this, the new file has another class in 2, a warp from 4 to 5 and a bust in 5, which
  // are told. The warp from 2 to 7 and the bust in 7 are gone from it, which is not. The kept file
  // ends at 7, and the blank records 8 to 1000 of the new one add no line.
  std::string old = Record("", 1, {2, 0, 3}, "BSB") + Record("", 2, {1, 4, 7}, "SSS") + Record("F", 3, {4}, "SSS") +
                    Record("", 4, {2}, "BBS") + Record("", 5, {6}, "SSB") + Record("", 6, {0}, "") +
                    Record("", 7, {1}, "BBB", "01-01-2020");
  Write("ALPHA.OLD", old);
  Answer a = Ask({"--changes", file});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out,
            "Port in 2: class 7 (SSS) -> 5 (SBS).\n"
            "New warp 4 -> 5.\n"
            "Bust in 5 on 12-20-2026.\n");
  // Five bytes hold no whole record, so a kept file that can't be read is bad input, status 2,
  // unlike one that is absent.
  Write("ALPHA.OLD", "short");
  EXPECT_EQ(Ask({"--changes", file}).status, 2);
}

TEST_F(ZaxinfoCourses, TheMenuFindsACourseTheNearestPortAndDrawsAMap) {
  const std::string file = Universe();
  Rig r;
  PrepareToolSession(r.s);
  std::string course_page, nearest_page, refused;
  // The keyboard takes one key at a time, so a string is pushed character by character.
  auto push = [&r](const std::string& keys) {
    for (char c : keys) r.keys->push(std::string(1, c));
  };
  // 4 picks the course from the menu; 1 and 5 are its ends, each closed with Enter. Each later
  // step reads the page these keys led to before it pushes the next ones.
  push("41\r5\r");
  r.later([&] {
    course_page = rtrim(r.p.console.display().row_text(2)) + "\n";
    // The course fills rows 5 to 8. Row 9 is read too and must be empty, which shows that no line
    // follows the last sector.
    for (int row = 5; row <= 9; ++row) course_page += rtrim(r.p.console.display().row_text(row)) + "\n";
    // The literals are split because a hex escape takes all hex digits after it: "\x1b5" would be
    // one character, not Esc and 5.
    push(
        "\x1b"
        "5"
        "4\r"
        "s"
        "2");
  });
  r.later([&] {
    // The course starts in row 5 with sector 4 itself, so row 6 is the port that was found.
    nearest_page = rtrim(r.p.console.display().row_text(2)) + "\n" + rtrim(r.p.console.display().row_text(6));
    push(
        "\x1b"
        "4"
        "1\r"
        "7\r");
  });
  r.later([&] {
    refused = rtrim(r.p.console.display().row_text(14));
    // No Esc goes first here: the refusal opened no page that would have to be left.
    push(
        "6"
        "4\r"
        "2\r");
  });
  std::string map_drawn;
  r.later([&] {
    // The message holds two paths in the temporary directory and may run over several rows, so
    // four rows are joined, 79 columns of each.
    for (int row = 14; row <= 17; ++row) map_drawn += r.p.console.display().row_text(row).substr(0, 79);
    push("\x1b");
  });
  // Runs the menu through all the steps queued above; the last Esc leaves it, which gives
  // Returned.
  EXPECT_EQ(r.run([&] { BrowseSectorFile(r.s, file, "Esc leaves."); }).ending, Ending::Returned);
  EXPECT_EQ(course_page,
            "Course from 1 to 5: 3 warps.\n"
            "   0       1   class 2 (BSB)\n"
            "   1       2   class 5 (SBS)\n"
            "   2       4   class 1 (BBS)\n"
            "   3       5   class 4 (SSB)      bust 12-20-2026\n"
            "\n");
  EXPECT_EQ(
      nearest_page,
      "The nearest port that sells Organics is 5, 1 warp from 4.\n   1       5   class 4 (SSB)      bust 12-20-2026");
  EXPECT_EQ(refused, "No course from 1 to 7 by the warps the file knows.");
  const std::string base = (dir_ / "ALPHA-4-2").string();
  // Cuts the blank cells after the message. If no ".png" is there, npos + 4 wraps to 3 and the
  // three letters left fail the comparison.
  EXPECT_EQ(map_drawn.substr(0, map_drawn.find(".png") + 4), "Map drawn: " + base + ".svg and " + base + ".png");
  EXPECT_TRUE(fs::exists(base + ".png"));
}

}  // namespace
}  // namespace dorvane::testing
