/*
 * Checks the configuration tool from two sides: the bytes it writes and what dorvane then loads
 * from them. Some tests call the parsing, checking and saving functions directly. The screen tests
 * put their keys in the queue first, run the screen inside a rig, and then look at how it ended,
 * what it showed and what is on disk. Where dorvane's own reading matters, a second rig loads the
 * saved file, so that nothing left in the tool's session can stand in for it. Lines are numbered
 * from 1 as in the file, so line k is lines[k - 1].
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "startup/configuration.h"
#include "startup/macro_file.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"
#include "tools/config_file.h"
#include "tools/zaxset/zaxset_command.h"
#include "tools/zaxset/zaxset_host.h"
#include "tools/zaxset/zaxset_macros.h"
#include "tools/zaxset/zaxset_settings.h"
#include "tools/zaxset/zaxset_setup.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR, LF and Ctrl-Z as they are on disk. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary and closes at the end of the statement, so the bytes can be read back
// as soon as this returns.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A hand-written file: comments, a line without one, a blank before ";",
// bytes above 127, a line that is all comment, and text after a Ctrl-Z.
std::vector<std::string> FixtureLines() {
  std::vector<std::string> lines = {"./;data path",   "20 ;turn floor", "\x80\xff odd;kept \x01 as is",
                                    "NO;all holds",   "NO ;never ore",  "NO",
                                    ";only a comment"};
  // Odd lines have a blank before the ";" and even lines have a second ";", which belongs to the
  // comment because the first one already ended the value.
  for (int k = 8; k <= 40; ++k) lines.push_back(std::to_string(k) + (k % 2 ? " ; odd" : ";even;two"));
  return lines;
}
// Two literals, because a hex escape takes every hex digit after it: "\x1aafter" would swallow the
// "a" of "after".
const std::string kAfterEnd =
    "\x1a"
    "after the end";

// The last line gets its CR LF too, so text appended to the result starts on a line of its own.
std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

// The inherited rig is the session the tool runs in. Tests that need dorvane's view of a file make
// another Rig and hand it to LoadAsDorvane.
class Zaxset : public ::testing::Test {
 protected:
  void SetUp() override { PrepareToolSession(rig.s); }

  // What dorvane itself loads from the file.
  void LoadAsDorvane(Rig& r, const fs::path& path) {
    // The name must be set before the load, which takes nothing but the session. The ASSERT below
    // leaves only this helper when it fails; the calling test goes on.
    r.s.ConfigFileName = path.string();
    ASSERT_EQ(r.run([&] { LoadConfiguration(r.s); }).ending, Ending::Returned);
  }

  Rig rig;
  // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its path from this one.
  const TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

// Covers the three kinds of change: a line with a comment, a line without one, and a line past the
// end of the file. The file is checked as bytes first and then through dorvane.
TEST_F(Zaxset, ChangedValuesAreWrittenAndEveryOtherByteIsKept) {
  const std::vector<std::string> original = FixtureLines();
  const fs::path path = dir_ / "DORVANE.CFG";
  WriteBytes(path, Joined(original) + kAfterEnd);

  ConfigFile file = ParseConfig(*ReadFileBytes(path.string()));
  ASSERT_EQ(file.count(), 40);
  EXPECT_EQ(file.value(2), "20 ");
  file.set_value(2, "25", "unused");
  file.set_value(6, "YES", "unused");      // a line without a comment stays without one
  file.set_value(44, "7", "new line 44");  // beyond the file: empty lines up to it
  WriteFileAtomically(path.string(), ConfigBytes(file));

  const std::string bytes = ReadAll(path);
  ConfigFile again = ParseConfig(bytes);
  ASSERT_EQ(again.count(), 44);
  for (int k = 1; k <= 40; ++k) {
    if (k == 2 || k == 6) continue;
    EXPECT_EQ(again.lines[k - 1], original[k - 1]) << "line " << k;
  }
  EXPECT_EQ(again.lines[1], "25;turn floor");
  EXPECT_EQ(again.lines[5], "YES");
  EXPECT_EQ(again.lines[43], "7;new line 44");
  // The four added lines belong in front of the Ctrl-Z. Placed after it they would be part of the
  // tail, which is not split into lines.
  EXPECT_TRUE(bytes.ends_with("7;new line 44\r\n" + kAfterEnd));
  EXPECT_EQ(bytes.find("\n\n"), std::string::npos);  // CR LF throughout

  Rig dorvane;
  LoadAsDorvane(dorvane, path);
  EXPECT_EQ(dorvane.s.ConfigText(2), "25");
  EXPECT_EQ(static_cast<float>(dorvane.s.ConfigValue(2)), 25.0f);
  EXPECT_EQ(dorvane.s.ConfigText(6), "YES");
  EXPECT_EQ(dorvane.s.ConfigText(43), "");
  EXPECT_EQ(dorvane.s.ConfigText(44), "7");
}

// CR LF, a lone CR and a lone LF each end a line, and a last line needs no end. An end does not
// open another line: "a\r\n\r\n" is "a" and "", not three lines. From a Ctrl-Z on, the bytes go
// unsplit to after_end, with the Ctrl-Z itself in front.
TEST(ZaxsetConfigFile, LinesAreSplitAsDorvaneSplitsThem) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    std::string after_end;
  };
  const Case cases[] = {
      {"", {}, ""},
      {"a\r\nb\rc", {"a", "b", "c"}, ""},
      {"a\r\n\r\n", {"a", ""}, ""},
      {"a\r\nb\nc\r\n", {"a", "b", "c"}, ""},
      {"a\nb\n", {"a", "b"}, ""},
      {"a\r\n\x1a junk\r\n", {"a"}, "\x1a junk\r\n"},
  };
  for (const Case& c : cases) {
    ConfigFile f = ParseConfig(c.bytes);
    EXPECT_EQ(f.lines, c.lines) << c.bytes;
    EXPECT_EQ(f.after_end, c.after_end) << c.bytes;
    // The lines alone do not say which end each one had, so the parsed file has to remember it for
    // this to hold.
    EXPECT_EQ(ConfigBytes(f), c.bytes) << "read and written back unchanged";
  }
}

// A changed value keeps its line's end; an added line takes the file's own.
TEST(ZaxsetConfigFile, SavingKeepsTheFilesLineEnds) {
  struct Case {
    std::string bytes, saved;
  };
  const Case cases[] = {
      {"1;a\n2;b\n", "1;a\n9;b\n\n\n5;new\n"},
      {"1;a\r2;b", "1;a\r9;b\r\r\r5;new\r"},
      {"1;a\r\n2;b\r\n", "1;a\r\n9;b\r\n\r\n\r\n5;new\r\n"},
      {"1;a\r\n2;b\n", "1;a\r\n9;b\n\r\n\r\n5;new\r\n"},  // mixed: each line its own
  };
  for (const Case& c : cases) {
    ConfigFile f = ParseConfig(c.bytes);
    f.set_value(2, "9", "unused");
    f.set_value(5, "5", "new");
    EXPECT_EQ(ConfigBytes(f), c.saved) << c.bytes;
  }
}

TEST(ZaxsetConfigFile, NoMoreLinesThanDorvaneReads) {
  // Filled by hand, so no line has a remembered end and writing has to supply one. Of the 52
  // lines, 1 to 49 come back; the test holds for the writing and reading together, not for either
  // alone.
  ConfigFile long_file;
  for (int k = 1; k <= 52; ++k) long_file.lines.push_back(std::to_string(k));
  ConfigFile written = ParseConfig(ConfigBytes(long_file));
  EXPECT_EQ(written.count(), config_line::kLimit);  // dorvane refuses a 50th line
  EXPECT_EQ(written.lines.back(), "49");
}

TEST_F(Zaxset, TypedValuesAreCheckedForTheirLine) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  // An ordinary file, so that "plain/" names something that exists and still is no directory.
  WriteBytes(dir_ / "plain", "x");
  struct Case {
    int line;
    std::string typed;
    bool accepted;
    std::string stored_or_reason;  // the stored text, or a piece of the reason
  };
  // What is stored can differ from what was typed: blanks around a number go, and "yes" and "n"
  // become the exact YES and NO. The limits differ by line: 21 and 39 refuse 0 itself, 32 starts
  // from 0, and 23 must stay below 1. A ";" is refused because in the file it would end the value:
  // "30;more" would be read back as 30 with a comment.
  const Case cases[] = {
      {1, data.string() + "/", true, data.string() + "/"},
      {1, data.string(), false, "must end with \"/\""},
      {1, (dir_ / "missing/").string(), false, "There is no directory"},
      {1, (dir_ / "plain/").string(), false, "There is no directory"},
      {1, "", false, "ending in \"/\""},
      {2, " 25 ", true, "25"},
      {2, "2.5", false, "whole number"},
      {2, "-1", false, "whole number"},
      {2, "abc", false, "\"abc\" is not a number."},
      {2, "1,000", false, "without commas: dorvane would read \"1,000\" as 1."},
      {4, "yes", true, "YES"},
      {5, "n", true, "NO"},
      {6, "maybe", false, "Type YES or NO."},
      {21, "115", true, "115"},
      {21, "0", false, "above 0"},
      {21, "1e3", false, "is not a number"},
      {23, ".04", true, ".04"},
      {23, "1", false, "below 1"},
      {32, "-0.03", false, "from 0"},
      {39, "0", false, "above 0"},
      {39, "30;more", false, "cannot hold \";\""},
  };
  for (const Case& c : cases) {
    const Setting* setting = SettingForLine(c.line);
    // A line that has no setting gives null, so this has to stop the test before the dereference
    // below.
    ASSERT_NE(setting, nullptr) << c.line;
    CheckedValue checked = CheckSetting(*setting, c.typed);
    EXPECT_EQ(checked.accepted, c.accepted) << c.line << " " << c.typed;
    // An accepted value must match exactly. For a refused one a piece of the reason is enough, so
    // the rest of the wording can change freely.
    if (c.accepted)
      EXPECT_EQ(checked.value, c.stored_or_reason) << c.typed;
    else
      EXPECT_NE(checked.reason.find(c.stored_or_reason), std::string::npos) << c.typed << ": " << checked.reason;
  }
  EXPECT_EQ(SettingForLine(3), nullptr);  // not used by dorvane: never offered for editing
}

TEST(ZaxsetSettings, StoredValuesThatDorvaneReadsOtherwise) {
  struct Case {
    int line;
    std::string stored;
    std::string problem;  // a piece of it; empty when there is none
  };
  // Only the exact text YES counts as yes, so a trailing blank or small letters turn it into NO.
  // "NO " is no problem, since it is read as NO either way. Numbers put up with the trailing
  // blank: "20 " is fine.
  const Case cases[] = {
      {5, "YES", ""},       {5, "NO ", ""},
      {5, "YES ", "as NO"}, {5, "yes", "as NO"},
      {2, "20 ", ""},       {2, "abc", "reads \"abc\" as 0"},
      {21, "", "empty"},    {1, "./data", "must end"},
  };
  for (const Case& c : cases) {
    Text problem = ReadingProblem(*SettingForLine(c.line), c.stored);
    // The empty case needs its own comparison: searching for an empty piece succeeds in any text
    // and would hide a problem reported by mistake.
    if (c.problem.empty())
      EXPECT_EQ(problem, "") << c.stored;
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.stored << ": " << problem;
  }
}

// The new content must be complete before it takes the old file's place. Here it cannot be
// completed, so the old file has to survive whole.
TEST_F(Zaxset, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const fs::path path = dir_ / "DORVANE.CFG";
  const std::string old = Joined(FixtureLines());
  WriteBytes(path, old);
  const std::string replacement(4096, 'x');

  // A disk that fills up halfway through: writes beyond 100 bytes fail.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with an error instead, and that is what the code under test has
  // to handle.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  std::string why;
  // The exception is caught and noted here, and checked only after the limit is back: the limit
  // holds for the whole process, including a report the test program writes to a file.
  try {
    WriteFileAtomically(path.string(), replacement);
  } catch (const ConfigFileError& e) {
    failed = true;
    why = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(failed);
  EXPECT_NE(why.find(path.string()), std::string::npos) << why;
  EXPECT_EQ(ReadAll(path), old);
  // The one entry is DORVANE.CFG itself; a temporary file left behind would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

// Putting a new file in place of the link's own name would leave the target old and the link gone,
// so the link has to be followed first. The replacement is a new file and must be given the 0600
// of the old one.
TEST_F(Zaxset, AWriteThroughALinkReplacesItsTargetAndKeepsThePermissions) {
  const fs::path target = dir_ / "real.cfg", link = dir_ / "DORVANE.CFG";
  WriteBytes(target, "old\r\n");
  ::chmod(target.c_str(), 0600);
  fs::create_symlink(target, link);
  WriteFileAtomically(link.string(), "new\r\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "new\r\n");
  struct stat st {};
  ::stat(target.c_str(), &st);
  // The mask drops the file type bits, which st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Zaxset, TheScreenRefusesABadValueSavesAGoodOneAndDorvaneReadsIt) {
  const fs::path path = dir_ / "DORVANE.CFG";
  const std::vector<std::string> original = FixtureLines();
  WriteBytes(path, Joined(original));
  for (const std::string& key : {Ext(80), std::string("\r"), std::string("2"), std::string("x"), std::string("\r"),
                                 std::string("\r"), std::string("3"), std::string("0"), std::string("\r"), Ext(68)})
    rig.keys->push(key);
  // Set to the result the test does not expect, so a run that never reaches the assignment cannot
  // pass. The other screen tests do the same.
  SetupEnd end = SetupEnd::Left;
  Outcome outcome = rig.run([&] { end = RunSetup(rig.s, path.string()); });
  ASSERT_EQ(outcome.ending, Ending::Returned);
  EXPECT_EQ(end, SetupEnd::Saved);
  EXPECT_NE(rig.p.console.transcript().find("Not changed: \"2x\" is not a number."), std::string::npos);

  ConfigFile saved = ParseConfig(ReadAll(path));
  ASSERT_EQ(saved.count(), 40);
  EXPECT_EQ(saved.lines[1], "30;turn floor");
  for (int k = 1; k <= 40; ++k) {
    if (k == 2) continue;
    EXPECT_EQ(saved.lines[k - 1], original[k - 1]) << "line " << k;
  }
  Rig dorvane;
  LoadAsDorvane(dorvane, path);
  EXPECT_EQ(dorvane.s.ConfigText(2), "30");
}

TEST_F(Zaxset, EscLeavesWithoutSavingAfterAskingWhenSomethingChanged) {
  const fs::path path = dir_ / "DORVANE.CFG";
  const std::string old = Joined(FixtureLines());
  WriteBytes(path, old);
  // Change the turn floor; Esc, "n" stays; Esc, "y" leaves.
  for (const std::string& key : {Ext(80), std::string("\r"), std::string("9"), std::string("\r"), std::string("\x1b"),
                                 std::string("n"), std::string("\x1b"), std::string("y")})
    rig.keys->push(key);
  SetupEnd end = SetupEnd::Saved;
  // The keys are all in the queue before the screen starts, and it takes them in order as it asks
  // for them.
  ASSERT_EQ(rig.run([&] { end = RunSetup(rig.s, path.string()); }).ending, Ending::Returned);
  EXPECT_EQ(end, SetupEnd::Left);
  EXPECT_TRUE(rig.keys->empty());  // the "n" kept it on the screen for the second Esc
  EXPECT_EQ(ReadAll(path), old);
}

// F10 writes here although nothing was edited, because there is no file yet. With an existing file
// and no change it writes nothing, as the test with the tabs shows.
TEST_F(Zaxset, F10OnAFileThatIsNotThereCreatesOneDorvaneLoads) {
  const fs::path path = dir_ / "NEW.CFG";
  rig.keys->push(Ext(68));
  SetupEnd end = SetupEnd::Left;
  ASSERT_EQ(rig.run([&] { end = RunSetup(rig.s, path.string()); }).ending, Ending::Returned);
  EXPECT_EQ(end, SetupEnd::Saved);
  Rig dorvane;
  LoadAsDorvane(dorvane, path);
  EXPECT_EQ(dorvane.s.ConfigText(1), "./");
  EXPECT_EQ(dorvane.s.ConfigText(4), "NO");
  // 1.15 and 0.03 have no exact binary form, so these are compared with a tolerance.
  EXPECT_FLOAT_EQ(dorvane.s.ConfigValue(21).stored(), 1.15f);
  EXPECT_FLOAT_EQ(dorvane.s.ConfigValue(32).stored(), 0.03f);
  EXPECT_EQ(dorvane.s.ConfigText(39), "30");
}

// The sample shipped with dorvane is the file zaxset writes when there is
// none: one text of the comments, so a YES typed into either counts.
TEST(ZaxsetSettings, TheShippedSampleIsTheFileZaxsetCreates) {
  const std::string sample = ReadAll(std::string(DORVANE_SOURCE_DIR) + "/DORVANE.CFG");
  EXPECT_EQ(ConfigBytes(DefaultConfig()), sample);
  // Typing YES over NO in it, the obvious edit, gives a YES dorvane reads.
  ConfigFile edited = ParseConfig(sample);
  for (int k = config_line::kSellEveryOfferedHold; k <= config_line::kNeverTradeEquipment; ++k) {
    // The ";" has to follow NO directly. Replacing two characters of "NO;" gives "YES;", but "NO
    // ;" would become "YES ;", whose value "YES " dorvane reads as NO.
    ASSERT_EQ(edited.lines[k - 1].substr(0, 3), "NO;") << k;
    edited.lines[k - 1].replace(0, 2, "YES");
  }
  const TempDir dir;
  const fs::path path = dir.path() / "DORVANE.CFG";
  WriteBytes(path, ConfigBytes(edited));
  // This test has no fixture, so it makes its own directory and does the steps of LoadAsDorvane by
  // hand.
  Rig dorvane;
  dorvane.s.ConfigFileName = path.string();
  ASSERT_EQ(dorvane.run([&] { LoadConfiguration(dorvane.s); }).ending, Ending::Returned);
  for (int k = config_line::kSellEveryOfferedHold; k <= config_line::kNeverTradeEquipment; ++k)
    EXPECT_EQ(dorvane.s.ConfigText(k), "YES") << k;
}

// A YES in a form dorvane reads as NO is marked at load, and F2 writes it
// as YES with its comment; a value that is no YES at all stays as it is.
TEST_F(Zaxset, F2MendsTheYesThatDorvaneReadsAsNo) {
  const fs::path path = dir_ / "DORVANE.CFG";
  std::vector<std::string> lines = FixtureLines();
  lines[3] = "Yes;all holds";
  lines[4] = "YES ;never ore";
  lines[5] = "yes\t;never organics";
  lines[6] = "maybe;never equipment";
  WriteBytes(path, Joined(lines));
  rig.keys->push(Ext(60));  // F2
  rig.keys->push(Ext(68));  // F10
  SetupEnd end = SetupEnd::Left;
  ASSERT_EQ(rig.run([&] { end = RunSetup(rig.s, path.string()); }).ending, Ending::Returned);
  EXPECT_EQ(end, SetupEnd::Saved);
  const std::string shown = rig.p.console.transcript();
  EXPECT_NE(shown.find("Lines 4, 5 and 6 hold a YES that dorvane reads as NO: F2 mends them."), std::string::npos);
  EXPECT_NE(shown.find("Lines 4, 5 and 6 now YES (F10 saves)."), std::string::npos);

  ConfigFile saved = ParseConfig(ReadAll(path));
  EXPECT_EQ(saved.lines[3], "YES;all holds");
  EXPECT_EQ(saved.lines[4], "YES;never ore");
  EXPECT_EQ(saved.lines[5], "YES;never organics");
  EXPECT_EQ(saved.lines[6], "maybe;never equipment");
  for (size_t k = 7; k < lines.size(); ++k) EXPECT_EQ(saved.lines[k], lines[k]) << "line " << k + 1;
  Rig dorvane;
  LoadAsDorvane(dorvane, path);
  for (int k = 4; k <= 6; ++k) EXPECT_EQ(dorvane.s.ConfigText(k), "YES") << k;
}

// Tabs before the ";", as an editor writes them: a number reads as the
// number, as dorvane reads it, and the table shows no tab.
TEST_F(Zaxset, TabsReadAsDorvaneReadsThem) {
  const std::string sample = ReadAll(std::string(DORVANE_SOURCE_DIR) + "/DORVANE.CFG");
  std::string tabbed;
  // Puts two tabs before a ";" unless another ";" stands right before it: "NO;x" becomes
  // "NO<tab><tab>;x", and ";;" gets them only once. back() needs text in front, so the sample must
  // not begin with a ";"; it begins with the data path.
  for (char c : sample) tabbed += c == ';' && tabbed.back() != ';' ? std::string("\t\t;") : std::string(1, c);
  const fs::path path = dir_ / "DORVANE.CFG";
  WriteBytes(path, tabbed);
  ConfigFile file = ParseConfig(tabbed);
  Rig dorvane;
  LoadAsDorvane(dorvane, path);
  for (const Setting& st : Settings()) {
    // Compares the two readers directly: the tool's value for a setting must be the text dorvane
    // keeps for the same line.
    EXPECT_EQ(file.value(st.line), dorvane.s.ConfigText(st.line)) << st.line;
    if (st.line != config_line::kDataPath) {
      EXPECT_EQ(ReadingProblem(st, file.value(st.line)), "") << st.line;
    }
  }
  // What dorvane does read otherwise: a YES with a tab, and a data path,
  // which goes in front of file names as it stands.
  EXPECT_NE(ReadingProblem(*SettingForLine(5), "YES\t").find("\"YES<tab>\" as NO"), std::string::npos);
  // The tabs are spelled out as <tab> in the message, which is also how it can name them while the
  // screen shows no real tab.
  EXPECT_NE(ReadingProblem(*SettingForLine(1), file.value(1)).find("\"./<tab><tab>\" in front of file names"),
            std::string::npos);

  rig.keys->push(Ext(68));
  ASSERT_EQ(rig.run([&] { RunSetup(rig.s, path.string()); }).ending, Ending::Returned);
  const std::string shown = rig.p.console.transcript();
  EXPECT_EQ(shown.find('\t'), std::string::npos);
  EXPECT_NE(shown.find("1 value reads otherwise than it looks"), std::string::npos) << "the data path alone";
  EXPECT_EQ(ReadAll(path), tabbed) << "nothing changed, nothing written";
}

// F3 of the setup screen: the macros beside the configuration, changed,
// cleared and checked as dorvane reads them; what was not changed is kept.
TEST_F(Zaxset, TheMacroScreenEditsTheFileDorvaneReads) {
  // RunSetup is given only the configuration's path. The macro file is found in the same directory
  // under its fixed name, even though the configuration is called MY.CFG.
  const fs::path config = dir_ / "MY.CFG", macros = dir_ / "DORVANE.MAC";
  WriteBytes(config, Joined(FixtureLines()));
  // The second line ends in a lone "^" with nothing after it to complete the code, which makes it
  // the bad line that Del clears.
  WriteBytes(macros, "PT^M;port trade\r\nbad^\r\n");
  // The queue takes one key at a time, so text goes in character by character, with "\r" as Enter.
  auto type = [&](const std::string& text) {
    for (char c : text) rig.keys->push(std::string(1, c));
  };
  rig.keys->push(Ext(61));  // F3: the macros
  rig.keys->push(Ext(80));  // Down to Shift-F2
  rig.keys->push(Ext(83));  // Del clears its bad line
  rig.keys->push(Ext(81));  // PgDn: Ctrl-F2
  rig.keys->push("\r");
  type("a;b\r");  // refused: the ; would begin a comment
  rig.keys->push("\r");
  type("hi^~there^M\r");
  rig.keys->push(Ext(68));  // F10 saves the macros
  rig.keys->push("\x1b");   // and Esc leaves the unchanged setup screen
  SetupEnd end = SetupEnd::Saved;
  ASSERT_EQ(rig.run([&] { end = RunSetup(rig.s, config.string()); }).ending, Ending::Returned);
  // Left, although the macros were saved: the result tells only how the setup screen itself ended,
  // and its own file was not changed.
  EXPECT_EQ(end, SetupEnd::Left);
  EXPECT_TRUE(rig.keys->empty());
  const std::string shown = rig.p.console.transcript();
  EXPECT_NE(shown.find("Not changed: a ; would begin a comment"), std::string::npos);
  // The folder's name is cut to fit when long; the file's name never is.
  EXPECT_NE(shown.find("Macros saved to "), std::string::npos);
  EXPECT_NE(shown.find("/DORVANE.MAC."), std::string::npos);

  std::string want = "PT^M;port trade\r\n;Shift-F2\r\n";
  for (int k = 3; k <= 11; ++k) want += "\r\n";
  want += "hi^~there^M;Ctrl-F2\r\n";
  EXPECT_EQ(ReadAll(macros), want);
  EXPECT_EQ(ReadAll(config), Joined(FixtureLines()));
  const MacroFile read = ReadMacroFile(macros.string());
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.macros[1], Macro{"PT\r"});
  // "^~" splits the macro in two parts and "^M" becomes a CR. The extra parentheses keep the comma
  // inside the braces from being taken as one between macro arguments.
  EXPECT_EQ(read.macros[12], (Macro{"hi", "there\r"}));
}

TEST_F(Zaxset, TheMacroScreenLeftWithEscWritesNothing) {
  const fs::path macros = dir_ / "DORVANE.MAC";
  // Enter, "x", Enter changes the first macro; Esc then asks, and "y" leaves.
  for (const std::string& key :
       {std::string("\r"), std::string("x"), std::string("\r"), std::string("\x1b"), std::string("y")})
    rig.keys->push(key);
  MacrosEnd end = MacrosEnd::Saved;
  ASSERT_EQ(rig.run([&] { end = RunMacroEditor(rig.s, macros.string()); }).ending, Ending::Returned);
  EXPECT_EQ(end, MacrosEnd::Left);
  EXPECT_TRUE(rig.keys->empty());
  EXPECT_FALSE(fs::exists(macros));
}

TEST(ZaxsetCommandLine, TheFileAndTheWayBack) {
  struct Case {
    std::string tail;
    bool from_dorvane;
    std::string dorvane_command_line, config_path;
  };
  // A leading "::" means dorvane started the tool, and what follows is the command line to go back
  // with, kept exactly. The path is all that comes after the second blank, so it may contain
  // blanks: two blanks after 9600 give " lead.cfg". With no second blank, or nothing at all, the
  // path is DORVANE.CFG. Without "::" the whole text is the path.
  const Case cases[] = {
      {"::2 2400", true, "2 2400", "DORVANE.CFG"},
      {"::2 2400 /home/me/my cfg/D.CFG", true, "2 2400 /home/me/my cfg/D.CFG", "/home/me/my cfg/D.CFG"},
      {"::/dev/ttyS0 9600  lead.cfg", true, "/dev/ttyS0 9600  lead.cfg", " lead.cfg"},
      {"", false, "", "DORVANE.CFG"},
      {"other.cfg", false, "", "other.cfg"},
  };
  for (const Case& c : cases) {
    SetupStart start = ParseSetupCommandLine(c.tail);
    EXPECT_EQ(start.from_dorvane, c.from_dorvane) << c.tail;
    EXPECT_EQ(start.dorvane_command_line, c.dorvane_command_line) << c.tail;
    EXPECT_EQ(start.config_path, c.config_path) << c.tail;
  }
}

}  // namespace
}  // namespace dorvane::testing
