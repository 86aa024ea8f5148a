// The player's macros: the file read as the configuration is, its escapes,
// and the main loop sending a macro as typed keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "program/run_loop.h"
#include "startup/macro_file.h"
#include "terminal/macro_player.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

TEST(Macros, LinesAndTheirEscapes) {
  struct Case {
    std::string line;
    Macro macro;
  } cases[] = {
      {"abc", {"abc"}},
      {"PT^M", {"PT\r"}},
      {"^[[A", {"\x1b[A"}},
      {"a^^b", {"a^b"}},
      {"a^;b;Shift-F1", {"a;b"}},
      {"a^^;comment", {"a^"}},
      {"ab^~cd", {"ab", "cd"}},
      {"^~^~x", {"", "", "x"}},
      {"x^~", {"x", ""}},
      {"^j^@^m", {std::string("\n\0\r", 3)}},
      {"two words ", {"two words "}},
      {";a comment only", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Macro macro{"left over"};
    std::string error;
    EXPECT_TRUE(ParseMacroLine(c.line, &macro, &error)) << c.line;
    EXPECT_EQ(macro, c.macro) << c.line;
  }
  for (const char* bad : {"ab^", "a^1", "^ x", "^{"}) {
    Macro macro;
    std::string error;
    EXPECT_FALSE(ParseMacroLine(bad, &macro, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(Macros, KeysAndTheirLines) {
  EXPECT_EQ(MacroLineOfKey(Ext(84)), 1);    // Shift-F1
  EXPECT_EQ(MacroLineOfKey(Ext(93)), 10);   // Shift-F10
  EXPECT_EQ(MacroLineOfKey(Ext(94)), 11);   // Ctrl-F1
  EXPECT_EQ(MacroLineOfKey(Ext(113)), 30);  // Alt-F10
  for (const std::string& other : {Ext(59), Ext(83), Ext(114), Ext(133), std::string("T"), std::string()})
    EXPECT_EQ(MacroLineOfKey(other), 0);
  EXPECT_EQ(MacroKeyName(1), "Shift-F1");
  EXPECT_EQ(MacroKeyName(20), "Ctrl-F10");
  EXPECT_EQ(MacroKeyName(21), "Alt-F1");
  EXPECT_EQ(MacroFileFor("/home/p/boards/MY.CFG"), "/home/p/boards/DORVANE.MAC");
  EXPECT_EQ(MacroFileFor("DORVANE.CFG"), "./DORVANE.MAC");
}

class MacroFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = (dir_ / "DORVANE.MAC").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  dorvane::testing::TempDir tmp_;
  const std::filesystem::path dir_ = tmp_.path();
};

TEST_F(MacroFiles, BadLinesAreToldByNumberAndTheRestKept) {
  std::string bytes = "hello^M;Shift-F1\r\nbad^\r\n\r\n";
  for (int k = 4; k <= 10; ++k) bytes += ";\r\n";
  bytes += "ctrl\nalt^1\r";  // lines 11 and 12, ended as Linux and old Macs end them
  for (int k = 13; k <= 30; ++k) bytes += "\r\n";
  bytes +=
      "thirty-one\r\n;a comment past the keys is no fault\r\n\x1a"
      "after Ctrl-Z^";
  const MacroFile file = ReadMacroFile(Write(bytes));
  EXPECT_EQ(file.macros[1], Macro{"hello\r"});
  EXPECT_TRUE(file.macros[2].empty());
  EXPECT_TRUE(file.macros[3].empty());
  EXPECT_EQ(file.macros[11], Macro{"ctrl"});
  EXPECT_TRUE(file.macros[12].empty());
  ASSERT_EQ(file.problems.size(), 3u);
  const std::string path = (dir_ / "DORVANE.MAC").string();
  EXPECT_TRUE(file.problems[0].starts_with(path + " line 2: ")) << file.problems[0];
  EXPECT_TRUE(file.problems[1].starts_with(path + " line 12: ")) << file.problems[1];
  EXPECT_TRUE(file.problems[2].starts_with(path + " line 31: ")) << file.problems[2];
}

TEST_F(MacroFiles, AMissingFileHoldsNoMacros) {
  const MacroFile file = ReadMacroFile((dir_ / "DORVANE.MAC").string());
  EXPECT_TRUE(file.problems.empty());
  for (const Macro& m : file.macros) EXPECT_TRUE(m.empty());
}

Outcome RunLoop(Rig& rig, bool show = false) {
  return rig.run([&] { RunMainLoop(rig.s, show); });
}

// The file beside the configuration is read; its faults are told under the
// main screen; a key with a macro sends it, one without sends its scan code.
TEST_F(MacroFiles, TheMainLoopSendsAMacroAndToldItsBadLines) {
  Write("hi^M\r\nbad^\r\n");
  Rig rig;
  rig.s.ConfigFileName = (dir_ / "MY.CFG").string();
  LoadMacros(rig.s);
  rig.keys->push(Ext(84));   // Shift-F1: "hi" CR
  rig.keys->push(Ext(85));   // Shift-F2: a bad line, no macro
  rig.keys->push(Ext(113));  // Alt-F10: none
  EXPECT_EQ(RunLoop(rig, true).ending, Ending::Deadlock);
  EXPECT_EQ(rig.sent, "hi\r" + Ext(85) + Ext(113));
  const std::string screen = rig.take_screen_bytes();
  const size_t told = screen.find("DORVANE.MAC line 2: ");
  EXPECT_NE(told, std::string::npos) << screen;
  EXPECT_GT(told, screen.find("PRESS [ALT]-[Z] FOR KEY COMMANDS."));
  EXPECT_EQ(screen.find("DORVANE.MAC line 2", told + 1), std::string::npos);  // once
}

// A macro with pauses: pieces go out after each pause, keys typed meanwhile
// are dispatched as ever, Esc stops the macro and is not sent, and a local
// function ends it.
TEST(Macros, PausesEscAndLocalFunctions) {
  struct Case {
    const char* name;
    int pause_ms;
    std::vector<std::string> keys;
    std::string sent;
  } cases[] = {
      {"pieces in order",
       0,
       {Ext(94)},
       "ab"
       "cd"
       "\r"},
      {"a key typed during a pause",
       0,
       {Ext(94), "x"},
       "ab"
       "x"
       "cd"
       "\r"},
      {"Esc stops it",
       60 * 1000,
       {Ext(94), "\x1b", "y"},
       "ab"
       "y"},
      {"Alt-C ends it",
       0,
       {Ext(94), Ext(46)},
       "ab"
       " "},
      {"another macro takes over",
       60 * 1000,
       {Ext(94), Ext(95)},
       "ab"
       "z"},
  };
  for (const Case& c : cases) {
    Rig rig;
    MacroPlayerState& m = MacroPlayerOf(rig.s);
    m.file.macros[11] = {"ab", "cd", "\r"};  // Ctrl-F1
    m.file.macros[12] = {"z"};               // Ctrl-F2
    m.pause_ms = c.pause_ms;
    for (const std::string& key : c.keys) rig.keys->push(key);
    EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock) << c.name;
    EXPECT_EQ(rig.sent, c.sent) << c.name;
    EXPECT_FALSE(MacroRunning(rig.s)) << c.name;
  }
}

}  // namespace
}  // namespace dorvane::testing
