/*
 * Plays the setting switch and the abort report against a scripted game and checks the exact keys
 * sent. A Script pairs each key the game expects with its answer, so the keys sent spell out the
 * path taken: C into the computer, N until the answer carries the wanted text, Q back to the
 * command prompt. ReportAbort runs the same switch before it writes to the screen, so its tests
 * join the switch's script and the redisplay's.
 */
#include <gtest/gtest.h>

#include "dialogue/game_setting.h"
#include "tests/support/rig.h"
#include "tests/support/scripted_game.h"

namespace dorvane::testing {
namespace {

struct SettingCase {
  const char* name;
  // The text that ends the switching when the game answers N with it; the text in other means that
  // one more N is needed.
  const char* wanted;
  const char* other;
  Script game;
  // One key for each step of the script, in order.
  std::string sent;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class Switching : public ::testing::TestWithParam<SettingCase> {};

TEST_P(Switching, ReachesTheComputerFromWhereverTheGameStands) {
  const SettingCase& c = GetParam();
  Rig rig;
  ScriptedGame game(rig, c.game);
  // Filled beforehand, so that the empty check at the end shows that the call cleared it.
  rig.s.PendingKey = " ";
  EXPECT_EQ(rig.run([&] { SetGameSetting(rig.s, c.wanted, c.other); }).ending, Ending::Returned);
  EXPECT_EQ(rig.sent, c.sent);
  EXPECT_TRUE(game.done()) << "next expected: " << game.next();
  EXPECT_EQ(game.stray(), "");
  EXPECT_EQ(rig.s.PendingKey, "");
}

// The answer to the first N when the setting was already off: the press turned it on. With "now
// OFF" wanted this is the other text, so a second N follows and gets kSwitchedBack, which makes
// CNNQ.
const std::string kAlreadyAsWanted = "N\r\nANSI graphics now ON.\r\n" + kComputerPrompt;
const std::string kSwitchedBack = "N\r\nANSI graphics now OFF.\r\n" + kComputerPrompt;

// The last two cases put a detour before the plain switch. C lands on another prompt, Q or Y leads
// back to the command prompt, and C is then sent afresh: CQ or CY, followed by CNQ.
INSTANTIATE_TEST_SUITE_P(GameSetting, Switching,
                         ::testing::Values(SettingCase{"OnePressSwitchesOff", "now OFF", "now ON", SettingOff(), "CNQ"},
                                           SettingCase{"OnePressSwitchesOn", "now ON", "now OFF", SettingOn(), "CNQ"},
                                           SettingCase{"AlreadyOffTakesTwoPresses",
                                                       "now OFF",
                                                       "now ON",
                                                       {{"C", {"C\r\n<Computer activated>\r\n" + kComputerPrompt}},
                                                        {"N", {kAlreadyAsWanted}},
                                                        {"N", {kSwitchedBack}},
                                                        {"Q", {"Q\r\n" + kCommandPrompt}}},
                                                       "CNNQ"},
                                           SettingCase{
                                               "SubMenuIsLeftWithQ", "now OFF", "now ON",
                                               Script{{"C", {"C\r\nCorporate command [TL=00:00:00]:[123] (?=Menu) ? "}},
                                                      {"Q", {"Q\r\n" + kCommandPrompt}}} +
                                                   SettingOff(),
                                               "CQCNQ"},
                                           SettingCase{"QuestionIsAnsweredWithY", "now OFF", "now ON",
                                                       Script{{"C", {"C\r\nAre you sure you want to leave? [N] "}},
                                                              {"Y", {"Y\r\n" + kCommandPrompt}}} +
                                                           SettingOff(),
                                                       "CYCNQ"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameSetting, FromAListPromptTwoComputerPromptsComeBeforeN) {
  Rig rig;
  ScriptedGame game(rig, Script{{"C", {"C\r\nPlanet command (?=List) ? "}},
                                {"L", {"L\r\n<Planet list>\r\n" + kComputerPrompt}},
                                {"N", {"N\r\nANSI graphics now OFF.\r\n" + kComputerPrompt}},
                                {"Q", {"Q\r\n" + kCommandPrompt}}});
  // Copied inside the callback because rig.sent grows on to CLNQ. An N sent after the first
  // computer prompt would already show here.
  std::string sent_before_second_prompt;
  rig.later([&] {
    sent_before_second_prompt = rig.sent;
    rig.line->arrive(kComputerPrompt);
  });
  EXPECT_EQ(rig.run([&] { SetGameSetting(rig.s, "now OFF", "now ON"); }).ending, Ending::Returned);
  EXPECT_EQ(sent_before_second_prompt, "CL");
  EXPECT_EQ(rig.sent, "CLNQ");
  EXPECT_TRUE(game.done());
}

TEST(GameSetting, EscInAWaitAbandonsWithTheGameLeftInsideItsComputer) {
  Rig rig;
  // The answer stops short of the computer prompt, so the wait after C can end only by the Esc
  // pushed below. No Q follows it.
  ScriptedGame game(rig, {{"C", {"C\r\n<Computer activated>\r\n"}}});
  rig.later([&] { rig.keys->push("\x1b"); });
  Outcome out = rig.run([&] { SetGameSetting(rig.s, "now OFF", "now ON"); });
  EXPECT_EQ(out.error, 150);
  EXPECT_EQ(rig.sent, "C");
}

TEST(AbortReport, SwitchesTheSettingOnFirstThenReportsAndRedisplays) {
  Rig rig;
  ScriptedGame game(rig, SettingOn() + Redisplay());
  rig.s.PendingKey = " ";
  std::string reason = "No port was found!";
  EXPECT_EQ(rig.run([&] { ReportAbort(rig.s, reason); }).ending, Ending::ResumeMainLoop);
  EXPECT_EQ(rig.sent, "CNQD");
  EXPECT_EQ(rig.s.AbortReason, reason);
  EXPECT_EQ(rig.s.PendingKey, "");

  const std::string report =
      "\r\r\n\r\r\n\x1b[1;37;40mFunction Aborted!!\r\n\x1b[1;37;40mReason: No port was found!\r\n\r\r\n";
  const std::string screen = rig.take_screen_bytes();
  const size_t at = screen.find(report);
  // Stops the test when the report is missing: the offsets below start from at, and npos plus a
  // length would wrap round to a small, meaningless one.
  ASSERT_NE(at, std::string::npos);
  // Behind everything the game wrote during the switch, before the redisplay.
  EXPECT_EQ(screen.substr(0, at).rfind(kCommandPrompt) + kCommandPrompt.size(), at);
  EXPECT_EQ(screen.substr(at + report.size(), 3), "D\r\n");
}

// The argument aliases the variable that ReportAbort fills, so clearing or overwriting that
// variable before the reason is read would lose the text.
TEST(AbortReport, ReasonMayBeTheSharedVariableItself) {
  Rig rig;
  ScriptedGame game(rig, SettingOn() + Redisplay());
  rig.s.AbortReason = "Not enough experience!";
  rig.run([&] { ReportAbort(rig.s, rig.s.AbortReason); });
  EXPECT_NE(rig.take_screen_bytes().find("Reason: Not enough experience!\r\n"), std::string::npos);
}

}  // namespace
}  // namespace dorvane::testing
