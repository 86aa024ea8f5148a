#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "sectors/download.h"
#include "sectors/sector_changes.h"
#include "sectors/sector_file.h"
#include "sectors/viewer.h"
#include "sim/game.h"
#include "sim/options.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"
#include "tools/zaxcon/zaxcon.h"

namespace dorvane::testing {
namespace {

using zaxcon::CaptureError;
using zaxcon::ParseCapture;

std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A capture as the download writes it: echoes, prompts, the paging erasure.
std::string Capture(const std::string& warps, const std::string& ports, const std::string& gazetteer = "") {
  return "I\r\n" + warps + ":R\r\n" + ports + ":" + "\r\n<Gazetteer of Known Space>\r\n\r\nSECT KIND     DETAILS\r\n" +
         gazetteer + "END GAZETTEER\r\n\r\nCommand [TL=00:00:00]:[1] (?=Help)? ";
}

const std::string kWarps =
    "WARPS 4\r\n"
    "   1    2    4\r\n"
    "   2    1    3    9\r\n"
    "   3    2\r\n"
    "   4    1\r\n"
    "END WARPS\r\n";
const std::string kPorts =
    "PORTS 1\r\n"
    "   1 2 B 2450  81 S 1795  72 B  730 100\r\n"
    "END PORTS\r\n";
const std::string kGazetteer =
    "   1 PORT     2 Dratalmir Outpost\r\n"
    "[PAUSE]\r       \r   4 FIGHTERS 120\r\n";

TEST(ZaxconRecords, TheLayoutDorvaneReads) {
  zaxcon::SectorMap map = ParseCapture(Capture(kWarps, kPorts, kGazetteer));
  const std::string note = Pad("05-06-2020 kept", 60);
  struct Case {
    int sector;
    std::string head, warps, port;
  };
  const Case cases[] = {
      // The warp into sector 4 (fighters) becomes one zero after the open
      // warps, and 4 is named behind it, where no display reads.
      {1, "  ", "   1    2 0       4", "       2450  81% - 1795  72%    730 100% "},
      {2, "  ", "   2    1    3    9", "     0"},
      {4, "F ", "   4    1", "     0"},
      {9, "  ", "   9 0   ", "     0"},  // only a warp target: never visited
      {5, "  ", "   5", "     0"},       // nothing known
  };
  for (const Case& c : cases) {
    std::string r = zaxcon::RecordFor(map, c.sector, note);
    ASSERT_EQ(r.size(), 147u);
    EXPECT_EQ(r.substr(0, 2), c.head) << c.sector;
    EXPECT_EQ(r.substr(2, 40), Pad(c.warps, 40)) << c.sector;
    EXPECT_EQ(r.substr(42, 45), Pad(c.port, 45)) << c.sector;
    EXPECT_EQ(r.substr(87), note);

    // And as the terminal's own reader sees it.
    SectorRecord rec{r.substr(0, 2), r.substr(2, 40), r.substr(42, 45), r.substr(87)};
    EXPECT_EQ(HasNoInformation(rec), c.sector == 9 || c.sector == 5) << c.sector;
  }
  SectorRecord one{"", zaxcon::RecordFor(map, 1, "").substr(2, 40), zaxcon::RecordFor(map, 1, "").substr(42, 45), ""};
  EXPECT_EQ(DirectionLetter(DirectionChar(one.PortField, kFuelOre)), "B");
  EXPECT_EQ(DirectionLetter(DirectionChar(one.PortField, kOrganics)), "S");
  EXPECT_EQ(DirectionLetter(DirectionChar(one.PortField, kEquipment)), "B");
  EXPECT_EQ(WarpSlot(one.WarpField, 2), "0   ");
  EXPECT_EQ(KnownWarpsOf(one), (std::vector<int>{2, 4}));
  EXPECT_EQ(mid(zaxcon::RecordFor(map, 9, "").substr(2, 40), 6, 1), "0");  // the never-visited test
}

TEST(ZaxconRecords, UnreadableCapturesNameTheLine) {
  struct Case {
    const char* what;
    std::string capture;
    long line;
    const char* says;
  };
  const std::string ports = "PORTS 0\r\nEND PORTS\r\n";
  const Case cases[] = {
      {"a letter for a warp", Capture("WARPS 2\r\n   1    2\r\n   2    x\r\nEND WARPS\r\n", ports), 4, "\"x\""},
      {"a listing line lost to a message",
       Capture("WARPS 2\r\n   1    2\r\nMessage from Mira Voss - hi\r\nEND WARPS\r\n", ports), 5,
       "at line 4: \"Message from Mira Voss - hi\""},
      {"cut off by the next listing", Capture("WARPS 2\r\n   1    2\r\n" + ports, ports), 4, "no END WARPS"},
      {"sector 1001", Capture("WARPS 1\r\n1001    2\r\nEND WARPS\r\n", ports), 3, "1 to 1000"},
      {"seven warps", Capture("WARPS 1\r\n   1 2 3 4 5 6 7 8\r\nEND WARPS\r\n", ports), 3, "1 to 6 warps"},
      {"no warps", Capture("WARPS 1\r\n   1\r\nEND WARPS\r\n", ports), 3, "1 to 6 warps"},
      {"out of order", Capture("WARPS 2\r\n   2    1\r\n   1    2\r\nEND WARPS\r\n", ports), 4, "out of order"},
      {"short count", Capture("WARPS 3\r\n   1    2\r\nEND WARPS\r\n", ports), 4, "announced 3"},
      {"bad direction", Capture(kWarps, "PORTS 1\r\n   1 2 X 2450  81 S 1795  72 B  730  60\r\nEND PORTS\r\n"), 10,
       "B or S"},
      {"percent 101", Capture(kWarps, "PORTS 1\r\n   1 2 B 2450 101 S 1795  72 B  730  60\r\nEND PORTS\r\n"), 10,
       "0 to 100"},
      {"short port line", Capture(kWarps, "PORTS 1\r\n   1 2 B 2450\r\nEND PORTS\r\n"), 10, "three times"},
      {"fighters without number", Capture(kWarps, kPorts, "   4 FIGHTERS\r\n"), 16, "FIGHTERS"},
      {"cut off", "I\r\nWARPS 2\r\n   1    2\r\n", 3, "no END WARPS"},
      {"no ports", "I\r\n" + kWarps + ":", 8, "no port listing"},
      {"nothing", "", 1, "no warp index"},
  };
  for (const Case& c : cases) {
    try {
      ParseCapture(c.capture);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const CaptureError& e) {
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(ZaxconRecords, ProgressLineForLargeCaptures) {
  std::string big = Capture(kWarps, kPorts);
  big += std::string(3 << 20, ' ') + "\r\n";  // echoes and blanks: 3 MiB that hold nothing
  std::vector<std::pair<long, long>> seen;
  zaxcon::CaptureParser parser(static_cast<long>(big.size()),
                               [&](long done, long total) { seen.emplace_back(done, total); });
  for (size_t at = 0; at < big.size(); at += 65536) parser.feed(std::string_view(big).substr(at, 65536));
  parser.finish();
  ASSERT_GE(seen.size(), 3u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].first, seen[i - 1].first);
  EXPECT_EQ(seen.back(), std::make_pair(long(big.size()), long(big.size())));
  seen.clear();
  ParseCapture(Capture(kWarps, kPorts), [&](long done, long total) { seen.emplace_back(done, total); });
  EXPECT_TRUE(seen.empty());
}

// The capture fed in pieces of any size reads as it does whole: a piece
// border may fall between CR and LF or inside a paging erasure.
TEST(ZaxconRecords, PiecesReadAsTheWholeCapture) {
  std::string capture = Capture(kWarps, kPorts, kGazetteer);
  capture.insert(capture.find("END PORTS"), "[PAUSE]\r       \r");
  zaxcon::SectorMap whole = ParseCapture(capture);
  for (size_t size : {1, 2, 3, 7, 64}) {
    zaxcon::CaptureParser parser(static_cast<long>(capture.size()));
    for (size_t at = 0; at < capture.size(); at += size) parser.feed(std::string_view(capture).substr(at, size));
    zaxcon::SectorMap pieces = parser.finish();
    for (int n = 1; n <= zaxcon::kSectors; ++n) {
      EXPECT_EQ(pieces.sector[n].warps, whole.sector[n].warps) << n << " in pieces of " << size;
      EXPECT_EQ(pieces.sector[n].port.has_value(), whole.sector[n].port.has_value()) << n;
      EXPECT_EQ(pieces.sector[n].fighters, whole.sector[n].fighters) << n;
    }
  }
}

// The records of all 1000 sectors, as the sector file holds them.
std::string Records(const zaxcon::SectorMap& map) {
  std::string bytes;
  for (int n = 1; n <= zaxcon::kSectors; ++n) bytes += zaxcon::RecordFor(map, n, "");
  return bytes;
}

// A board behind a cooked pseudo-terminal (an SSH login) ends its lines
// CR CR LF; others CR LF, LF or CR alone. The paging erasure stays as sent.
TEST(ZaxconRecords, EveryLineEndGivesTheSameRecords) {
  std::string lf = Capture(kWarps, kPorts, kGazetteer);
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  ASSERT_NE(lf.find("[PAUSE]\r       \r"), std::string::npos);
  const std::string quiet = Records(ParseCapture(Capture(kWarps, kPorts, kGazetteer)));
  ASSERT_EQ(quiet.substr(147 + 2, 19), "   2    1    3    9");
  for (const char* end : {"\r\r\n", "\r\n", "\n", "\r"}) {
    std::string capture;
    for (char c : lf) capture += c == '\n' ? std::string(end) : std::string(1, c);
    EXPECT_EQ(Records(ParseCapture(capture)), quiet) << "line end of " << strlen(end) << " bytes";
  }
}

// What the game tells the player in the middle of a listing is skipped and
// counted, wherever it falls and whatever it looks like, as long as it does
// not start with a number as listing lines do; the screen's own handling
// (colours, a form feed's clear, a backspace erasure) is no text either.
TEST(ZaxconRecords, TextForThePlayerInsideAListingIsSkipped) {
  const std::string quiet = Records(ParseCapture(Capture(kWarps, kPorts, kGazetteer)));
  auto with = [](std::string s, const std::string& after, const std::string& text) {
    return s.insert(s.find(after) + after.size(), text);
  };
  // A message in colour, its last sequence cut short.
  std::string warps = with(kWarps, "WARPS 4\r\n", "\r\n\x1b[1;33mMessage from Trader Jo - meet me at 4\x1b[0;3\r\n");
  warps = with(warps, "   3    2\r\n", "*** You have 5 minutes left ***\r\n\x1b[2J");
  warps.replace(warps.find("   4    1"), 9, "\x1b[32m   4\x1b[0m    1");
  std::string ports = with(kPorts, "PORTS 1\r\n", "FedComm: sector 12 is closed\r\n");
  std::string gazetteer = with(kGazetteer, "Outpost\r\n", "(radio) hello\r\n");
  const std::string bs(7, '\b');
  gazetteer.replace(gazetteer.find("\r       \r"), 9, bs + "       " + bs);
  zaxcon::SectorMap map = ParseCapture(Capture(warps, ports, gazetteer));
  EXPECT_EQ(Records(map), quiet);
  EXPECT_EQ(map.skipped_lines, 4);
  EXPECT_EQ(ParseCapture(Capture(kWarps, kPorts, kGazetteer)).skipped_lines, 0);
}

// A line too long to keep is cut, and never reads as the listing line its
// beginning looks like.
TEST(ZaxconRecords, AnOverlongLineIsNoListingLine) {
  std::string header_then_junk = "WARPS 4" + std::string(2000, ' ') + "x\r\n";
  try {
    ParseCapture("I\r\n" + header_then_junk + kWarps.substr(kWarps.find('\n') + 1) + kPorts);
    ADD_FAILURE() << "the cut line read as a header";
  } catch (const CaptureError& e) {
    EXPECT_NE(std::string(e.what()).find("no warp index"), std::string::npos) << e.what();
  }
  zaxcon::SectorMap map = ParseCapture(Capture(kWarps, kPorts) + std::string(1 << 20, 'z') + "\r\n");
  EXPECT_FALSE(map.sector[1].warps.empty());
}

TEST(ZaxconInvocation, SplitsTheCommandLineFromTheCaptureName) {
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> existing;
    bool ok;
    std::string command_line, base;
  };
  const Case cases[] = {
      {{"::1", "2400", "/d/ALPHA"}, {}, true, "1 2400", "/d/ALPHA"},
      {{"::/dev/pts/3", "2400", "my", "cfg.CFG", "/d/ALPHA"},
       {"/d/ALPHA.TMP"},
       true,
       "/dev/pts/3 2400 my cfg.CFG",
       "/d/ALPHA"},
      {{"::1", "2400", "/my", "data/ALPHA"}, {"/my data/ALPHA.TMP"}, true, "1 2400", "/my data/ALPHA"},
      {{"::/d/A"}, {}, true, "", "/d/A"},
      {{"1", "2400", "/d/ALPHA"}, {}, false, "", ""},
      {{"::"}, {}, false, "", ""},
      {{}, {}, false, "", ""},
  };
  for (const Case& c : cases) {
    auto got = zaxcon::ParseInvocation(c.args, [&](const std::string& p) { return c.existing.count(p) > 0; });
    ASSERT_EQ(got.has_value(), c.ok) << c.base;
    if (!got) continue;
    EXPECT_EQ(got->dorvane_command_line, c.command_line);
    EXPECT_EQ(got->base, c.base);
  }
}

// After a hand-over the command line is dorvane's own arguments (behind its
// options), so the capture's name is known even when no capture is there.
TEST(ZaxconInvocation, AfterAHandOverDorvanesArgumentsMarkTheCommandLine) {
  struct Case {
    std::string text;
    std::vector<std::string> dorvane;
    std::string command_line, base;
  };
  const Case cases[] = {
      {"::1 2400 my  board.cfg /data  dir/ALPHA",
       {"1", "2400", "my  board.cfg"},
       "1 2400 my  board.cfg",
       "/data  dir/ALPHA"},
      {"::1 2400 ./GONE", {"--log", "a b.log", "1", "2400"}, "1 2400", "./GONE"},
      {"::1 2400 x.cfg  lead", {"", "1", "2400", "x.cfg"}, "1 2400 x.cfg", " lead"},
      {"::2 9600 ./A B", {"1", "2400"}, "2 9600 ./A", "B"},  // not dorvane's: the words decide
  };
  for (const Case& c : cases) {
    auto got = zaxcon::ParseInvocation(
        {c.text}, [](const std::string&) { return false; }, c.dorvane);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(got->dorvane_command_line, c.command_line) << c.text;
    EXPECT_EQ(got->base, c.base) << c.text;
  }
}

class ZaxconFiles : public ::testing::Test {
 protected:
  void SetUp() override { base_ = (dir_ / "ALPHA").string(); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
  std::string base_;
};

TEST_F(ZaxconFiles, KeepsBustDatesAndWritesAThousandRecords) {
  std::string old(147 * 3, ' ');
  old.replace(147 + 87, 60, Pad("12-22-2026 busted here", 60));
  old.replace(87, 10, "01-01-1999");
  Write("ALPHA.ZAX", old);
  Write("ALPHA.TMP", Capture(kWarps, kPorts, kGazetteer));
  std::ostringstream out;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, out)) << out.str();
  std::string zax = ReadAll(dir_ / "ALPHA.ZAX");
  ASSERT_EQ(zax.size(), 147u * 1000);
  EXPECT_EQ(zax.substr(147 + 87, 60), Pad("12-22-2026 busted here", 60));
  EXPECT_EQ(zax.substr(87, 10), "01-01-1999");
  EXPECT_EQ(zax.substr(2 * 147 + 87, 60), std::string(60, ' '));
  EXPECT_EQ(zax.substr(147 + 2, 40), Pad("   2    1    3    9", 40));
  EXPECT_NE(out.str().find("ZAXCON: 4 sectors with 7 warps, 1 port, 1 blocked by fighters.\n"
                           "ZAXCON: 0 lines inside the listings skipped (messages the game sent meanwhile).\n"
                           "ZAXCON: since the last download 4 sectors added, 1 port added, 0 ports changed.\n"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(Files(), (std::vector<std::string>{"ALPHA.OLD", "ALPHA.TMP", "ALPHA.ZAX"}));
}

// Every byte of a compiled file: the records that the capture tells about,
// the kept note, and the form of a sector nothing is known about.
TEST_F(ZaxconFiles, TheWrittenFileByteForByte) {
  Write("ALPHA.ZAX", std::string(87, ' ') + Pad("01-01-1999 kept", 60));
  Write("ALPHA.TMP", Capture(kWarps, kPorts, kGazetteer));
  std::ostringstream out;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, out)) << out.str();
  struct Known {
    std::string warps, port, note, head = "";
  };
  const std::map<int, Known> known = {
      {1, {"   1    2 0       4", "       2450  81% - 1795  72%    730 100%", "01-01-1999 kept"}},
      {2, {"   2    1    3    9", "     0", ""}},
      {3, {"   3    2", "     0", ""}},
      {4, {"   4    1", "     0", "", "F"}},
      {9, {"   9 0", "     0", ""}},
  };
  const std::string zax = ReadAll(dir_ / "ALPHA.ZAX");
  ASSERT_EQ(zax.size(), 147u * 1000);
  for (int n = 1; n <= 1000; ++n) {
    std::string number = std::to_string(n);
    Known k = known.count(n) ? known.at(n) : Known{std::string(4 - number.size(), ' ') + number, "     0", ""};
    ASSERT_EQ(zax.substr((n - 1) * 147, 147), Pad(k.head, 2) + Pad(k.warps, 40) + Pad(k.port, 45) + Pad(k.note, 60))
        << n;
  }
}

// The next download against the file it replaces: a sector visited since,
// a port found there, another port's trading moved; a message skipped.
TEST_F(ZaxconFiles, TheSummarySaysWhatChangedSinceTheLastDownload) {
  Write("ALPHA.TMP", Capture(kWarps, kPorts, kGazetteer));
  std::ostringstream first;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, first)) << first.str();
  EXPECT_NE(first.str().find("ZAXCON: a new sector file.\n"), std::string::npos) << first.str();

  std::string warps = kWarps;
  warps.replace(warps.find("WARPS 4"), 7, "WARPS 5");
  warps.insert(warps.find("END WARPS"), "   9    2\r\nMessage from Mira Voss - hi\r\n");
  Write("ALPHA.TMP", Capture(warps,
                             "PORTS 2\r\n   1 2 B 2450  80 S 1795  72 B  730 100\r\n"
                             "   9 1 S  100  50 S  100  50 B  100  50\r\nEND PORTS\r\n",
                             kGazetteer));
  std::ostringstream second;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, second)) << second.str();
  EXPECT_NE(second.str().find("ZAXCON: 5 sectors with 8 warps, 2 ports, 1 blocked by fighters.\n"
                              "ZAXCON: 1 line inside the listings skipped (messages the game sent meanwhile).\n"
                              "ZAXCON: since the last download 1 sector added, 1 port added, 1 port changed.\n"),
            std::string::npos)
      << second.str();
}

// Three downloads: the second finds a warp, a sector and its port, an
// amount moved, and a bust recorded meanwhile; the third finds nothing new.
TEST_F(ZaxconFiles, TheChangeListAndTheFileItReplaces) {
  Write("ALPHA.TMP", Capture(kWarps, kPorts, kGazetteer));
  std::ostringstream first;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, first)) << first.str();
  const std::string first_zax = ReadAll(dir_ / "ALPHA.ZAX");
  Rig rig;
  ASSERT_TRUE(RecordBust(rig.s, base_ + ".ZAX", 1));  // as the steal run records one

  std::string warps = kWarps;
  warps.replace(warps.find("WARPS 4"), 7, "WARPS 5");
  warps.replace(warps.find("   1    2    4"), 14, "   1    2    4    3");
  warps.insert(warps.find("END WARPS"), "   9    2\r\n");
  Write("ALPHA.TMP", Capture(warps,
                             "PORTS 2\r\n   1 2 B 2000  81 S 1795  72 B  730 100\r\n"
                             "   9 1 B  100  50 B  100  50 S  100  50\r\nEND PORTS\r\n",
                             kGazetteer));
  std::ostringstream second;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, second)) << second.str();
  const std::string bust = rig.p.process->today();
  const std::vector<std::string> lines = {
      "New warp 1 -> 3.",
      "Port in 1: Fuel Ore 2450 81% -> 2000 81%.",
      "Bust in 1 on " + bust + ".",
      "Sector 9 first known, warps to 2.",
      "Port in 9 found, class 1 (BBS).",
  };
  std::string listed;
  for (const std::string& line : lines) listed += "  " + line + "\n";
  EXPECT_NE(second.str().find("ZAXCON: since the last download 1 sector added, 1 port added, 1 port changed.\n" +
                              listed + "ZAXCON: 1000 records"),
            std::string::npos)
      << second.str();

  // The file replaced is kept as it was, so the list reads again from the
  // two, all but the bust, which it already holds.
  std::string kept = ReadAll(dir_ / "ALPHA.OLD"), busted = first_zax;
  busted.replace(87, 10, bust);
  EXPECT_EQ(kept, busted);
  std::vector<std::string> again;
  for (const SectorChange& c : ChangesBetween(RecordsOfBytes(kept), RecordsOfBytes(ReadAll(dir_ / "ALPHA.ZAX"))))
    again.push_back(c.text);
  std::vector<std::string> without_bust = lines;
  without_bust.erase(without_bust.begin() + 2);
  EXPECT_EQ(again, without_bust);

  std::ostringstream third;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, third)) << third.str();
  EXPECT_NE(third.str().find("ZAXCON: since the last download 0 sectors added, 0 ports added, 0 ports changed.\n"
                             "ZAXCON: 1000 records"),
            std::string::npos)
      << third.str();
  EXPECT_EQ(ReadAll(dir_ / "ALPHA.ZAX").substr(87, 10), bust);  // the bust date stays in the file
}

// F5 on the compiled file: a visited sector whose warps all lead into
// fighters shows its port and the sectors its warps lead to.
TEST_F(ZaxconFiles, EveryWarpBlockedStillShowsThePortInTheViewer) {
  Write("ALPHA.TMP", Capture("WARPS 3\r\n   4    6\r\n   6    4    7\r\n   7    6\r\nEND WARPS\r\n",
                             "PORTS 1\r\n   6 1 S  120  50 S   80  40 B  900  99\r\nEND PORTS\r\n",
                             "   4 FIGHTERS 120\r\n   7 FIGHTERS 5\r\n"));
  std::ostringstream out;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, out)) << out.str();
  EXPECT_EQ(ReadAll(dir_ / "ALPHA.ZAX").substr(5 * 147 + 2, 40), Pad("   6    4    7 0   ", 40));
  Rig rig;
  rig.s.ConfigText(1) = dir_.string() + "/";
  for (char c : std::string("alpha\r6\r0\r")) rig.keys->push(std::string(1, c));
  EXPECT_EQ(rig.run([&] { ShowSectorInformation(rig.s); }).ending, Ending::ShowMainScreen);
  EXPECT_EQ(rig.row(2).substr(0, 38), "Stats for Sector 6 at last sector down");
  EXPECT_EQ(rig.row(4).substr(0, 23), "Fuel Ore: S  120 ( 50%)");
  EXPECT_EQ(rig.row(6).substr(0, 16), "  Sector    4 : ");
  EXPECT_EQ(rig.row(9).substr(0, 16), "  Sector    7 : ");
  EXPECT_EQ(rig.p.console.transcript().find("NO INFORMATION"), std::string::npos);
}

// A sector file that is a symbolic link (kept on another disk, say): the
// new records go to the link's target, and the link stays a link.
TEST_F(ZaxconFiles, ASymbolicLinkIsWrittenThroughToItsTarget) {
  std::filesystem::create_directory(dir_ / "elsewhere");
  Write("elsewhere/REAL.ZAX", std::string(147, ' '));
  std::filesystem::create_symlink("elsewhere/REAL.ZAX", dir_ / "ALPHA.ZAX");
  Write("ALPHA.TMP", Capture(kWarps, kPorts, kGazetteer));
  std::ostringstream out;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, out)) << out.str();
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "ALPHA.ZAX"));
  EXPECT_EQ(ReadAll(dir_ / "elsewhere" / "REAL.ZAX").size(), 147u * 1000);
  EXPECT_EQ(ReadAll(dir_ / "elsewhere" / "REAL.ZAX").substr(147 + 2, 40), Pad("   2    1    3    9", 40));
}

// The sector file already there under small letters is the one rebuilt,
// with its bust dates; no second file in capitals appears beside it.
TEST_F(ZaxconFiles, TheSectorFileInOtherLettersIsTheOneReplaced) {
  std::string old(147 * 2, ' ');
  old.replace(147 + 87, 10, "12-22-2026");
  Write("alpha.zax", old);
  Write("ALPHA.TMP", Capture(kWarps, kPorts, kGazetteer));
  std::ostringstream out;
  ASSERT_TRUE(zaxcon::CompileCapture(base_, out)) << out.str();
  EXPECT_EQ(Files(), (std::vector<std::string>{"ALPHA.TMP", "alpha.old", "alpha.zax"}));
  std::string zax = ReadAll(dir_ / "alpha.zax");
  ASSERT_EQ(zax.size(), 147u * 1000);
  EXPECT_EQ(zax.substr(147 + 87, 10), "12-22-2026");
}

TEST_F(ZaxconFiles, AnUnreadableCaptureLeavesTheOldFileUntouched) {
  Write("ALPHA.ZAX", "old sector file");
  Write("ALPHA.TMP", Capture("WARPS 2\r\n   1    2\r\n   2  two\r\nEND WARPS\r\n", kPorts));
  std::ostringstream out;
  EXPECT_FALSE(zaxcon::CompileCapture(base_, out));
  EXPECT_EQ(ReadAll(dir_ / "ALPHA.ZAX"), "old sector file");
  EXPECT_NE(out.str().find(base_ + ".TMP line 4: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("ZAXCON: the line reads \"2  two\"\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(base_ + ".ZAX was left as it was."), std::string::npos) << out.str();
  EXPECT_EQ(Files(), (std::vector<std::string>{"ALPHA.TMP", "ALPHA.ZAX"}));
}

// A capture that cannot be read at all: gone, a directory, a read that fails
// with an I/O error (the kernel's own, from /proc/self/mem at address 0).
TEST_F(ZaxconFiles, ACaptureThatCannotBeReadIsReportedAndChangesNothing) {
  Write("ALPHA.ZAX", "old sector file");
  std::filesystem::create_directory(dir_ / "DIR.TMP");
  std::filesystem::create_symlink("/proc/self/mem", dir_ / "BAD.TMP");
  struct Case {
    const char* base;
    const char* says;
  };
  const Case cases[] = {
      {"GONE", "GONE.TMP: no such capture file."},
      {"DIR", "DIR.TMP: Is a directory."},
      {"BAD", "BAD.TMP: Input/output error."},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::string base = (dir_ / c.base).string();
    EXPECT_FALSE(zaxcon::CompileCapture(base, out)) << c.base;
    EXPECT_NE(out.str().find("cannot read " + (dir_ / c.says).string()), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(base + ".ZAX was left as it was."), std::string::npos) << out.str();
  }
  EXPECT_EQ(ReadAll(dir_ / "ALPHA.ZAX"), "old sector file");
  EXPECT_EQ(Files(), (std::vector<std::string>{"ALPHA.ZAX", "BAD.TMP", "DIR.TMP"}));
}

TEST_F(ZaxconFiles, AFailedWriteIsReportedAndLeavesNothingBehind) {
  Write("ALPHA.TMP", Capture(kWarps, kPorts));
  std::filesystem::create_directory(dir_ / "ALPHA.ZAX");  // the rename cannot replace it
  Write("ALPHA.ZAX/inside", "old");
  std::ostringstream out;
  EXPECT_FALSE(zaxcon::CompileCapture(base_, out));
  EXPECT_NE(out.str().find("cannot write " + base_ + ".ZAX"), std::string::npos) << out.str();
  EXPECT_EQ(ReadAll(dir_ / "ALPHA.ZAX" / "inside"), "old");
  EXPECT_EQ(Files(), (std::vector<std::string>{"ALPHA.TMP", "ALPHA.ZAX"}));
}

// F4 against the game stand-in, the game's replies cut into chunks of 97
// bytes so that prompts fall across chunk borders.
Outcome DownloadFrom(gamesim::Game& game, Rig& rig, const std::filesystem::path& dir) {
  rig.s.ConfigText(1) = dir.string() + "/";
  rig.process->tail = "/dev/pts/9 2400 DORVANE.CFG";
  rig.line->on_write = [&](FakeLink& l, std::string_view b) {
    std::string reply = game.receive(b);
    for (size_t at = 0; at < reply.size(); at += 97) l.arrive(reply.substr(at, 97));
  };
  for (char c : std::string("alpha\r")) rig.keys->push(std::string(1, c));
  return rig.run([&] { DownloadSectorData(rig.s); });
}

gamesim::Options GameOptions(std::vector<std::string> args) {
  args.insert(args.begin(), {"--stdio", "--tame", "--page-lines", "9"});
  auto parsed = gamesim::ParseOptions(args);
  EXPECT_TRUE(parsed.options);
  return parsed.options ? *parsed.options : gamesim::Options{};
}

// A busy board: other players' messages, radio calls and time warnings fall
// inside the listings. The sector file comes out as from a quiet board.
TEST_F(ZaxconFiles, AnInterruptedDownloadGivesTheQuietOnesSectorFile) {
  struct Case {
    const char* seed;
    const char* percent;
  };
  const Case cases[] = {{"1", "100"}, {"2", "100"}, {"3", "60"}, {"4", "60"}, {"5", "30"}, {"6", "30"}};
  for (const Case& c : cases) {
    std::string zax[2], capture[2];
    long skipped = 0;
    for (int busy = 0; busy < 2; ++busy) {
      std::filesystem::path dir = dir_ / (std::string(c.seed) + (busy ? "busy" : "quiet"));
      std::filesystem::create_directory(dir);
      gamesim::Game game(GameOptions({"--seed", c.seed, "--interrupt", busy ? c.percent : "0"}));
      Rig rig;
      ASSERT_EQ(DownloadFrom(game, rig, dir).ending, Ending::HandOver) << c.seed << (busy ? " busy" : " quiet");
      std::ostringstream report;
      ASSERT_TRUE(zaxcon::CompileCapture((dir / "ALPHA").string(), report)) << report.str();
      zax[busy] = ReadAll(dir / "ALPHA.ZAX");
      capture[busy] = ReadAll(dir / "ALPHA.TMP");
      if (busy) skipped = ParseCapture(capture[busy]).skipped_lines;
    }
    ASSERT_EQ(zax[0].size(), 147u * 1000) << c.seed;
    EXPECT_NE(capture[1], capture[0]) << c.seed;
    EXPECT_EQ(zax[1], zax[0]) << "seed " << c.seed;
    if (std::string(c.percent) == "100") {
      EXPECT_GT(skipped, 0) << c.seed;
    }
  }
}

// The whole way: the download against the game stand-in, the compile, and
// the sector file read back against the game's own universe.
TEST_F(ZaxconFiles, DownloadFromTheGameCompilesToItsUniverse) {
  gamesim::Game game(GameOptions({"--seed", "7"}));
  Rig rig;
  Outcome out = DownloadFrom(game, rig, dir_);
  ASSERT_EQ(out.ending, Ending::HandOver);
  ASSERT_EQ(out.command, "ZAXCON.EXE ::/dev/pts/9 2400 DORVANE.CFG " + base_);

  auto inv = zaxcon::ParseInvocation({out.command.substr(out.command.find(' ') + 1)},
                                     [](const std::string& p) { return std::filesystem::exists(p); });
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->dorvane_command_line, "/dev/pts/9 2400 DORVANE.CFG");
  std::ostringstream report;
  ASSERT_TRUE(zaxcon::CompileCapture(inv->base, report)) << report.str();

  const gamesim::Universe& u = game.universe();
  SectorFile file(rig.s, base_ + ".ZAX");
  int ports = 0;
  for (int n = 1; n <= 1000; ++n) {
    SectorRecord r = file.get(n);
    std::string open, blocked;
    for (int w : u[n].warps)
      (u[w].fighters > 0 ? blocked : open) += " " + std::string(4 - std::to_string(w).size(), ' ') + std::to_string(w);
    std::string slots = open.empty() ? blocked : open;
    if (!blocked.empty()) slots += " 0   " + (open.empty() ? "" : blocked);
    ASSERT_EQ(rtrim(mid(r.WarpField, 5)), rtrim(slots)) << "sector " << n;
    ASSERT_EQ(IsHeldByFighters(r), u[n].fighters > 0) << n;
    std::vector<int> warps(u[n].warps.begin(), u[n].warps.end());
    std::sort(warps.begin(), warps.end());
    ASSERT_EQ(KnownWarpsOf(r), warps) << n;
    if (!u[n].has_port) {
      ASSERT_TRUE(HasNoPortInformation(r.PortField)) << n;
      continue;
    }
    ++ports;
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(DirectionLetter(DirectionChar(r.PortField, c + 1)), u[n].port.buys[c] ? "B" : "S") << n;
      ASSERT_EQ(number_of(AmountText(r.PortField, c + 1)).stored(), static_cast<float>(u[n].port.amount[c])) << n;
    }
  }
  EXPECT_GT(ports, 400);
}

}  // namespace
}  // namespace dorvane::testing
