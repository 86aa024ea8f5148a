/*
 * Writes small configuration files, loads them with LoadConfiguration and checks the text and the
 * number the session then gives for each line. Load points ConfigFileName at the file and runs the
 * loader inside the rig, which reports a program end or a run-time error as an Outcome. The last
 * two tests call the loader directly instead, so that they can catch the RunTimeError and read its
 * cause. Line numbers count from 1 throughout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/run_time_error.h"
#include "startup/configuration.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

class Configuration : public ::testing::Test {
 protected:
  // Loads a configuration file holding exactly `bytes`.
  Outcome Load(Rig& rig, const std::string& bytes) {
    std::string name = (dir_ / "DORVANE.CFG").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it. Binary mode keeps the line ends exactly as the test gives them.
    std::ofstream(name, std::ios::binary) << bytes;
    rig.s.ConfigFileName = name;
    return rig.run([&] { LoadConfiguration(rig.s); });
  }

  static std::string Lines(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += std::to_string(i) + " ;line\r\n";
    return out;
  }

  // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its value from temp_.path().
  const TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(Configuration, ValuesTextsAndPercentages) {
  Rig rig;
  std::string file;
  // The index is the line number, so entry 0 is unused. Entries left null (3 and 10 to 20) are
  // written as empty lines, which keeps the later ones at their numbers.
  const char* lines[40] = {};
  lines[1] = "C:\\DATA\\";
  lines[2] = "50 ;floor";
  lines[4] = "YES ;blank before";
  lines[5] = "YES;counts";
  lines[6] = "yes;small";
  lines[7] = ";only a comment";
  lines[8] = "a;b;c";
  lines[9] = "1,000";
  lines[21] = "115 ;percent";
  lines[22] = "102";
  lines[23] = "0.04";
  for (int k = 1; k <= 23; ++k) file += std::string(lines[k] ? lines[k] : "") + "\r\n";
  ASSERT_EQ(Load(rig, file).ending, Ending::Returned);
  Session& s = rig.s;
  EXPECT_EQ(s.ConfigText(1), "C:\\DATA\\");
  // The text is cut at the semicolon, and the blank before it stays. The number is read from the
  // same line and is not disturbed by that blank.
  EXPECT_EQ(s.ConfigText(2), "50 ");
  EXPECT_EQ(s.ConfigValue(2).stored(), 50.0f);
  EXPECT_EQ(s.ConfigText(4), "YES ");
  EXPECT_EQ(s.ConfigText(5), "YES");
  EXPECT_EQ(s.ConfigText(6), "yes");
  EXPECT_EQ(s.ConfigText(7), "");
  EXPECT_EQ(s.ConfigValue(7).stored(), 0.0f);
  EXPECT_EQ(s.ConfigText(8), "a");
  // Reading the number stops at the comma, so "1,000" gives 1.
  EXPECT_EQ(s.ConfigValue(9).stored(), 1.0f);
  EXPECT_EQ(s.ConfigText(21), "115 ");
  EXPECT_EQ(s.ConfigValue(21).stored(), 1.15f);
  EXPECT_EQ(s.ConfigValue(22).stored(), 1.02f);
  EXPECT_EQ(s.ConfigValue(23).stored(), 0.04f);  // a step: not divided
  EXPECT_EQ(s.ConfigText(24), "");               // beyond the file
  EXPECT_EQ(s.ConfigValue(24).stored(), 0.0f);
  EXPECT_FALSE(s.p.channels.in_use(3));  // the configuration channel is closed again
}

TEST_F(Configuration, EveryPercentageLineIsDividedOnce) {
  Rig rig;
  std::string file;
  for (int k = 1; k <= 38; ++k) file += "100\r\n";
  Load(rig, file);
  for (int k = 21; k <= 38; ++k) {
    bool percent = (k - 21) % 3 != 2;
    EXPECT_EQ(rig.s.ConfigValue(k).stored(), percent ? 1.0f : 100.0f) << k;
  }
  EXPECT_EQ(rig.s.ConfigValue(20).stored(), 100.0f);
}

TEST_F(Configuration, LineEndsAndTheEndOfTheFile) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {""}},
      {"a\rb\r\nc", {"a", "b", "c"}},
      {"a\nb\nc\r\n", {"a", "b", "c", ""}},  // LF alone ends a line too
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\x1a"
       "c\r\n",
       {"a", "b", ""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_EQ(Load(rig, c.bytes).ending, Ending::Returned);
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(rig.s.ConfigText(int(i) + 1), c.lines[i]) << i;
  }
}

// The shipped file written with each line end: every line reads the same,
// so F2's factors come out right (115 is 1.15, not the 0 of one long line).
TEST_F(Configuration, TheSameFileWithEveryKindOfLineEnd) {
  std::ifstream sample(std::string(DORVANE_SOURCE_DIR) + "/DORVANE.CFG", std::ios::binary);
  std::string crlf{std::istreambuf_iterator<char>(sample), {}};
  // The helper below splits at CR LF, so the shipped file has to contain it; otherwise the file
  // would count as one line and the variants would not differ.
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  // Rewrites the file with another line end. For "a\r\nb" and "\n", the first pass finds 1 and
  // adds "a\n", the second starts at 3, finds nothing and adds "b" without an end, since the last
  // line had none. Then at is past the size and the loop stops.
  auto with_ends = [&](const std::string& end) {
    std::string out;
    for (size_t at = 0, next; at < crlf.size(); at = next + 2) {
      next = crlf.find("\r\n", at);
      if (next == std::string::npos) next = crlf.size();
      out += crlf.substr(at, next - at) + (next < crlf.size() ? end : "");
    }
    return out;
  };
  Rig reference;
  ASSERT_EQ(Load(reference, crlf).ending, Ending::Returned);
  // Checks the reference by a known number first; without it, loads that are all wrong in the same
  // way would still agree.
  ASSERT_EQ(reference.s.ConfigValue(21).stored(), 1.15f);
  for (const char* end : {"\n", "\r", "\r\n"}) {
    Rig rig;
    // Adding 0 turns the character into an int, so a failure prints its code and not a bare
    // control character.
    ASSERT_EQ(Load(rig, with_ends(end)).ending, Ending::Returned) << end[0] + 0;
    for (int k = 1; k <= 50; ++k) {
      EXPECT_EQ(rig.s.ConfigText(k), reference.s.ConfigText(k)) << "line " << k;
      EXPECT_EQ(rig.s.ConfigValue(k).stored(), reference.s.ConfigValue(k).stored()) << "line " << k;
    }
  }
}

TEST_F(Configuration, FortyNineLinesLoadFiftyEndTheProgram) {
  {
    Rig rig;
    EXPECT_EQ(Load(rig, Lines(49)).ending, Ending::Returned);
    EXPECT_EQ(rig.s.ConfigText(49), "49 ");
    EXPECT_EQ(rig.take_screen_bytes(), "");
  }
  {
    // A rig of its own, because this load ends the program and closes the line.
    Rig rig;
    EXPECT_EQ(Load(rig, Lines(50)).ending, Ending::ProgramEnd);
    std::string bytes = rig.take_screen_bytes();
    EXPECT_TRUE(bytes.starts_with("CONFIG FILE MAXIMUM LIMIT HAS BEEN EXCEEDED!\r\n\r\r\n\x1b[25;1H"));
    EXPECT_TRUE(rig.line_closed);
  }
}

TEST_F(Configuration, MissingOrBadlyNamedFileRaisesItsError) {
  Rig rig;
  rig.s.ConfigFileName = (dir_ / "NONE.CFG").string();
  Outcome out = rig.run([&] { LoadConfiguration(rig.s); });
  EXPECT_EQ(out.ending, Ending::RunTimeError);
  EXPECT_EQ(out.error, 53);
  // The name is recorded even though the load failed, so an error report can tell which file was
  // meant.
  EXPECT_EQ(rig.s.FilesInUse[2], rig.s.ConfigFileName);
  rig.s.ConfigFileName = (dir_ / "D*.CFG").string();
  EXPECT_EQ(rig.run([&] { LoadConfiguration(rig.s); }).error, 64);
}

// A missing file's cause says how to make one, with the name as the shell
// takes it; the setup tool is named by its path when the shell would not
// find this one.
TEST_F(Configuration, AMissingFileTellsHowToMakeOne) {
  const std::string setup = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zaxset").string();
  const std::string tool = std::filesystem::exists(setup) ? setup : "zaxset";
  struct Case {
    std::string name, word;
  };
  const std::string dir = dir_.string() + "/";
  // A plain name is left as it is, and one with a blank goes in single quotes. A quote inside is
  // written as '\'' : close the quotes, add an escaped quote, open them again.
  const Case cases[] = {
      {dir + "NONE.CFG", dir + "NONE.CFG"},
      {dir + "my board.cfg", "'" + dir + "my board.cfg'"},
      {dir + "it's.cfg", "'" + dir + "it'\\''s.cfg'"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.s.ConfigFileName = c.name;
    try {
      LoadConfiguration(rig.s);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 53);
      EXPECT_EQ(e.cause(), "no " + c.word + "; " + tool + " " + c.word + " makes one") << c.name;
    }
  }
}

// The setup tool is named bare only when the shell's search of PATH reaches
// the copy beside this program first; another zaxset ahead of it, or none,
// gets the full path.
TEST_F(Configuration, TheSetupToolIsNamedAsTheShellWouldRunIt) {
  namespace fs = std::filesystem;
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "zaxset";
  ASSERT_TRUE(fs::exists(beside)) << "the tests run beside the built tools";
  const fs::path other = dir_ / "other", linked = dir_ / "linked", empty = dir_ / "empty";
  for (const fs::path& d : {other, linked, empty}) fs::create_directories(d);
  std::ofstream(other / "zaxset") << "#!/bin/sh\n";
  // The decoy has to be executable, or a search of PATH would pass over it and the third case
  // would prove nothing.
  fs::permissions(other / "zaxset", fs::perms::owner_all);
  // A link to the same program counts as that program, so the second case still expects the bare
  // name.
  fs::create_symlink(beside, linked / "zaxset");
  struct Case {
    std::string path, tool;
  } cases[] = {
      {beside.parent_path().string(), "zaxset"},
      {linked.string(), "zaxset"},
      {other.string() + ":" + beside.parent_path().string(), beside.string()},
      {empty.string(), beside.string()},
  };
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const Case& c : cases) {
    // PATH belongs to the whole process and must be set before the load that searches it. The
    // checks in this loop are not ASSERTs, so a failed one still reaches the line that puts the
    // old value back.
    setenv("PATH", c.path.c_str(), 1);
    Rig rig;
    rig.s.ConfigFileName = (dir_ / "NONE.CFG").string();
    try {
      LoadConfiguration(rig.s);
      ADD_FAILURE() << "NONE.CFG loaded";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 53);
      EXPECT_EQ(e.cause(), "no " + rig.s.ConfigFileName + "; " + c.tool + " " + rig.s.ConfigFileName + " makes one")
          << "PATH=" << c.path;
    }
  }
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace dorvane::testing
