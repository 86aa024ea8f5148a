/*
 * Runs the routines that end the terminal in favour of a companion program, and the two game
 * setting keys, on a rig whose keys, command tail and configuration each test prepares first. The
 * Outcome of a run tells the two ways out of the sector tool apart: HandOver carries the command
 * line to start, ResumeMainLoop means the file was not found. Sector tool tests make a temporary
 * data directory and put its prefix in ConfigText(1) before the run. The setting keys talk to a
 * scripted game instead, and are judged by the keys they sent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "program/sibling_tools.h"
#include "tests/support/rig.h"
#include "tests/support/scripted_game.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

// A data directory holding the named sector files, removed afterwards.
class DataDirectory {
 public:
  // Each temporary stream closes at the end of its statement, so the files are on disk before a
  // routine looks for them.
  explicit DataDirectory(std::initializer_list<std::string> files) {
    for (const std::string& name : files) std::ofstream(dir_.path() / name) << "x";
  }
  // The slash belongs to the value, because the expected commands and messages join the file name
  // straight to it.
  std::string prefix() const { return dir_.str() + "/"; }

 private:
  TempDir dir_;
};

void Type(Rig& rig, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) rig.keys->push(key);
}

TEST(SiblingTools, SetupToolGetsTheTrimmedCommandLine) {
  Rig rig;
  rig.process->tail = "  2 2400 MY.CFG  ";
  // Only the outer blanks of the tail go; those between its words stay, and "::" is set before the
  // first word.
  Outcome out = rig.run([&] { StartSetupTool(rig.s); });
  EXPECT_EQ(out.ending, Ending::HandOver);
  EXPECT_EQ(out.command, "ZAXSET.EXE ::2 2400 MY.CFG");
}

TEST(SiblingTools, SectorInformationToolFindsTheUpperCaseName) {
  DataDirectory data({"ABC.ZAX"});
  Rig rig;
  rig.s.TitleBar = "[title]";
  rig.s.ConfigText(1) = data.prefix();
  rig.process->tail = "1 2400 ";
  Type(rig, {"a", "b", "c", "\r"});
  Outcome out = rig.run([&] { StartSectorInformationTool(rig.s); });
  EXPECT_EQ(out.ending, Ending::HandOver);
  EXPECT_EQ(out.command, "ZAXINFO.EXE ::1 2400 " + data.prefix() + "ABC");
  EXPECT_EQ(rig.s.SectorFileName, "ABC");
  std::string screen = rig.take_screen_bytes();
  // Compared up to the first move to row 3, column 32. The label starts in column 3 and is 28
  // characters long, so that column leaves one blank after it. The 78 spaces and their two edge
  // characters fill a row of 80.
  EXPECT_EQ(screen.substr(0, screen.find("\x1b[3;32H")),
            "\x1b[1;37;40m\x1b[2J[title]\x1b[1;37;47m\xdd Please enter the 6 letter combination you have designated "
            "for this BBS below.\x1b[1;30;47m\xde\x1b[1;37;44m\xdd" +
                std::string(78, ' ') + "\x1b[1;30;44m\xde\x1b[3;3H\x1b[1;37;44mSector Information Filename:");
  EXPECT_EQ(rig.sent, "");
}

// A sector file named in small letters is found as on DOS; the tool gets the
// name in capitals and finds the file the same way.
TEST(SiblingTools, SectorInformationToolFindsTheFileInAnyCase) {
  DataDirectory data({"abc.zax"});
  Rig rig;
  rig.s.ConfigText(1) = data.prefix();
  rig.process->tail = "1 2400";
  Type(rig, {"A", "b", "C", "\r"});
  Outcome out = rig.run([&] { StartSectorInformationTool(rig.s); });
  EXPECT_EQ(out.ending, Ending::HandOver);
  EXPECT_EQ(out.command, "ZAXINFO.EXE ::1 2400 " + data.prefix() + "ABC");
}

TEST(SiblingTools, SectorInformationToolNameIsNotCheckedForLetters) {
  DataDirectory data({"A;B $.ZAX"});
  Rig rig;
  rig.s.ConfigText(1) = data.prefix();
  // The semicolon, blank and dollar sign are taken as typed, the letters become capitals, and the
  // command carries the name without quotes.
  Type(rig, {"a", ";", "b", " ", "$", "\r"});
  Outcome out = rig.run([&] { StartSectorInformationTool(rig.s); });
  EXPECT_EQ(out.ending, Ending::HandOver);
  EXPECT_EQ(out.command, "ZAXINFO.EXE ::/dev/null 2400 " + data.prefix() + "A;B $");
}

TEST(SiblingTools, MissingSectorFileIsReportedAndTheEndingKeyStays) {
  struct Row {
    std::vector<std::string> keys;
    std::string name;
    std::string pending;
  };
  // Return keeps the typed name, so the message shows XY.ZAX; Escape drops the "a" already typed,
  // so it shows a bare .ZAX.
  for (const Row& row : {Row{{"x", "y", "\r"}, "XY", "\r"}, Row{{"a", "\x1b"}, "", "\x1b"}}) {
    DataDirectory data({"ABC.ZAX"});
    Rig rig;
    rig.s.ConfigText(1) = data.prefix();
    Type(rig, row.keys);
    EXPECT_EQ(rig.run([&] { StartSectorInformationTool(rig.s); }).ending, Ending::ResumeMainLoop);
    std::string screen = rig.take_screen_bytes();
    const std::string message = "\r\r\n\x1b[1;37;40mFile " + data.prefix() + row.name +
                                ".ZAX was not found.\r\n\x1b[1;37;40mAborting routine.\r\n";
    // Without this check a short screen would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(screen.size(), message.size());
    EXPECT_EQ(screen.substr(screen.size() - message.size()), message);
    EXPECT_EQ(rig.s.PendingKey, row.pending);
    EXPECT_EQ(rig.sent, "");
  }
}

TEST(SiblingTools, DirectoryOfTheNameDoesNotCount) {
  DataDirectory data({});
  // The typed "dir" becomes DIR, so the name does match and only the kind of entry can cause the
  // refusal.
  fs::create_directory(data.prefix() + "DIR.ZAX");
  Rig rig;
  rig.s.ConfigText(1) = data.prefix();
  Type(rig, {"d", "i", "r", "\r"});
  EXPECT_EQ(rig.run([&] { StartSectorInformationTool(rig.s); }).ending, Ending::ResumeMainLoop);
}

TEST(GameSettingKeys, SwitchThenRedisplayAndReturnWithNothingPending) {
  struct Row {
    void (*key)(Session&);
    Script game;
    std::string sent;
  };
  // Here the setting is off to begin with: the first N turns it on, so a second N must follow,
  // which gives CNNQD instead of CNQD.
  const Script already_off = {{"C", {"C\r\n<Computer activated>\r\n" + kComputerPrompt}},
                              {"N", {"N\r\nANSI graphics now ON.\r\n" + kComputerPrompt}},
                              {"N", {"N\r\nANSI graphics now OFF.\r\n" + kComputerPrompt}},
                              {"Q", {"Q\r\n" + kCommandPrompt}}};
  for (const Row& row : {Row{SwitchGameSettingOff, SettingOff() + Redisplay(), "CNQD"},
                         Row{SwitchGameSettingOn, SettingOn() + Redisplay(), "CNQD"},
                         Row{SwitchGameSettingOff, already_off + Redisplay(), "CNNQD"}}) {
    Rig rig;
    ScriptedGame game(rig, row.game);
    EXPECT_EQ(rig.run([&] { row.key(rig.s); }).ending, Ending::Returned);
    EXPECT_EQ(rig.sent, row.sent);
    EXPECT_TRUE(game.done());
    EXPECT_EQ(rig.s.PendingKey, "");
  }
}

}  // namespace
}  // namespace dorvane::testing
