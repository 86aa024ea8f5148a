/*
 * Runs the trade loop and its sector moves against a scripted game that answers each expected
 * send. A test queues the typed fields, lays out the whole exchange as joined script pieces, runs
 * the loop, and then checks that the script was used up with nothing else sent. What the loop
 * leaves in the run's sectors, the abort reason and the pending key is checked afterwards. Keys
 * and script have to be in place before the run starts, because the loop takes both while it runs.
 */
#include <gtest/gtest.h>

#include "terminal/menus.h"
#include "tests/support/rig.h"
#include "tests/support/scripted_game.h"
#include "trading/trade_runs.h"

namespace dorvane::testing {
namespace {

struct RunRig : Rig {
  // The three commodities get the same factors, at indexes 21 to 23, 24 to 26 and 27 to 29, so a
  // script can name another commodity and keep its prices. The floor of 20 turns lies well below
  // the 200 that OneTrade reports by default, so a run stops for turns only where a test arranges
  // it.
  RunRig() {
    s.TitleBar = "\x1b[1;37;44m\xdd" + std::string(78, ' ') + "\x1b[1;30;44m\xde";
    BuildMenus(s);
    s.ConfigText(2) = "20";
    for (int c = 1; c <= 3; ++c) {
      s.ConfigValue(18 + 3 * c) = number_of("115") / 100;
      s.ConfigValue(19 + 3 * c) = number_of("102") / 100;
      s.ConfigValue(20 + 3 * c) = number_of("0.04");
    }
    // A value that no refused-field case expects, so that test can tell the loop replaced it with
    // the last key.
    s.PendingKey = " ";
  }
  // The three fields, each ended with Enter.
  void Fields(const std::string& type, const std::string& sector, const std::string& times) {
    // An empty field still queues its Enter.
    for (const std::string* field : {&type, &sector, &times}) {
      for (char c : *field) keys->push(std::string(1, c));
      keys->push("\r");
    }
  }
};

// One trade at a port: dock, sell 35 holds at 100, done.
Script OneTrade(const std::string& turns = "200", const std::string& commodity = "Fuel Ore") {
  // The bid of 114 follows from the stored 1.15 lying just below its decimal value: 100 times it
  // is about 114.999998, cut to 114. A change to the factor or the price changes this line of the
  // script too.
  return Docking(turns, Sell(commodity, "35")) +
         Script{{"35\r", {Price("100")}}, {"114\r", {"\r\nWe'll take it.\r\n" + kCommandPrompt}}};
}
// A move the game makes without questions.
Script Arrive(const std::string& sent, const std::string& sector) {
  return {{sent, {sent + "\r\nWarping to Sector " + sector + "\r\n" + kCommandPrompt}}};
}

// The route has two sectors between its ends, 150 and 160, so a script using it needs two stop
// prompts, each answered with N, before the command prompt returns.
const std::string kAutopilot =
    "\r\nThe shortest path (3 hops, 6 turns) is: 123 > 150 > 160 > 199\r\n"
    "Engage the Autopilot? (Y/N/Single step/Express) [Y] ";
const std::string kStopHere = "\r\nStop in this sector (Y,N,E,I,R,S,D,P,?) (?=Help) [N] ? ";

// Both checks are needed: stray catches a send the script did not expect, and done catches a run
// that ended before sending everything.
void ExpectScriptFollowed(const ScriptedGame& game) {
  EXPECT_EQ(game.stray(), "") << "expected next: " << game.next();
  EXPECT_TRUE(game.done()) << "expected next: " << game.next();
}

TEST(TradeRuns, RefusedFieldShowsTheMainScreenWithNothingSent) {
  struct Row {
    std::vector<std::string> keys;
    std::string pending;
  };
  // Types 0 and 7, a letter, a blank and an empty field are refused; so are sector 0, sector 1001
  // and a count of 0. Escape leaves from a field without an Enter. A refusal in a later field must
  // still send nothing, although the earlier fields were accepted.
  for (const Row& row : {Row{{"0", "\r"}, "\r"}, Row{{"7", "\r"}, "\r"}, Row{{"a", "\r"}, "\r"}, Row{{" ", "\r"}, "\r"},
                         Row{{"\r"}, "\r"}, Row{{"3", "\x1b"}, "\x1b"}, Row{{"1", "\r", "0", "\r"}, "\r"},
                         Row{{"1", "\r", "1", "0", "0", "1", "\r"}, "\r"}, Row{{"1", "\r", "5", "\r", "0", "\r"}, "\r"},
                         Row{{"1", "\r", "5", "\r", "\x1b"}, "\x1b"}}) {
    RunRig rig;
    for (const std::string& key : row.keys) rig.keys->push(key);
    EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ShowMainScreen);
    EXPECT_EQ(rig.sent, "");
    EXPECT_EQ(rig.s.PendingKey, row.pending);
  }
}

TEST(TradeRuns, FieldsSitOnTheMenuBar) {
  RunRig rig;
  rig.Fields("9", "", "");
  rig.run([&] { RunTradeLoop(rig.s); });
  std::string screen = rig.take_screen_bytes();
  std::string menu;
  for (const Text& line : rig.s.TradingMenu) menu += line;
  // The label starts in column 4 and its 11 characters end in column 14, so the input begins in
  // column 16, after one blank. The row check below sees the typed 9 there.
  const std::string label = "\x1b[9;4H\x1b[1;33;44mTRADE TYPE:\x1b[9;16H";
  EXPECT_EQ(screen.substr(0, menu.size() + label.size()), menu + label);
  EXPECT_EQ(rig.row(9).substr(0, 20), "\xdd  TRADE TYPE: 9    ");
}

TEST(TradeRuns, CountOfOneTradesOnceWhereTheShipStands) {
  RunRig rig;
  rig.Fields("6", "1000", "1");
  // The game reports 5 turns, below the floor of 20, and the trade still ends normally because a
  // count of one skips the turn check.
  ScriptedGame game(rig, SettingOff() + OneTrade("5", "Equipment") + SettingOn() + Redisplay());
  EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ResumeMainLoop);
  ExpectScriptFollowed(game);  // no sector display first, no turn check, no move
  EXPECT_EQ(rig.s.TradeType, 6);
  EXPECT_EQ(TradeRunOf(rig.s).AlternateSector, "1000");
  // The screen is cleared once the fields are in, before the game is spoken to.
  EXPECT_NE(rig.take_screen_bytes().find("\x1b[0;37;40m\r\n\x1b[1;37;40m\x1b[2JC\r\n"), std::string::npos);
}

TEST(TradeRuns, TwoTradesGoThereAndBack) {
  RunRig rig;
  rig.Fields("1", "199", "2");
  // The first display supplies the start sector, 123, which the way back needs. A move follows the
  // last trade as well, so two trades make two moves and the ship ends where it began.
  ScriptedGame game(rig, SettingOff() + Redisplay("123") + OneTrade() +
                             Script{{"199\r", {kAutopilot}},
                                    {"E ", {kStopHere}},
                                    {"N ", {kStopHere}},
                                    {"N ", {"\r\n<Auto Pilot Disengaged>\r\n" + kCommandPrompt}}} +
                             OneTrade() + Arrive("123\r", "123") + SettingOn() + Redisplay());
  EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ResumeMainLoop);
  ExpectScriptFollowed(game);
  EXPECT_EQ(TradeRunOf(rig.s).StartSector, "123");
  EXPECT_EQ(TradeRunOf(rig.s).NextSector, "123");
  EXPECT_EQ(TradeRunOf(rig.s).TimesToPort, 2);
}

TEST(TradeRuns, CountThatIsNotWholeStillRunsTheLoop) {
  RunRig rig;
  rig.Fields("2", "200", "1.5");
  // A count of 1.5 is above one, so the loop runs with its display, turn check and move, but a
  // second trade would exceed it. Other tests use this count to get exactly one trade and one
  // move.
  ScriptedGame game(rig,
                    SettingOff() + Redisplay("123") + OneTrade() + Arrive("200", "200") + SettingOn() + Redisplay());
  EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ResumeMainLoop);
  ExpectScriptFollowed(game);
}

TEST(TradeRuns, SectorIsSentAsTypedWithCROnlyBelow200) {
  struct Row {
    std::string typed, sent;
  };
  // The number decides whether a CR follows, while the typed characters are what is sent: " 012"
  // counts as 12 and keeps its blank and zero, and "0250" counts as 250 and goes without a CR.
  for (const Row& row :
       {Row{"199", "199\r"}, Row{"200", "200"}, Row{"1000", "1000"}, Row{" 012", " 012\r"}, Row{"0250", "0250"}}) {
    RunRig rig;
    rig.Fields("2", row.typed, "1.5");
    ScriptedGame game(
        rig, SettingOff() + Redisplay("1") + OneTrade() + Arrive(row.sent, row.typed) + SettingOn() + Redisplay());
    EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ResumeMainLoop);
    ExpectScriptFollowed(game);
  }
}

TEST(TradeRuns, TurnCheckFollowsEveryTrade) {
  struct Row {
    std::string floor_line, turns;
    bool stops;
    std::string reason;
  };
  // With a floor of 50, 48 turns go on and 47 stop. The reason quotes the configured line with
  // trailing blanks removed and leading ones kept, hence the two blanks before 50 in the third
  // row. A floor of 0 or an empty one lets the run go on even at 0 turns.
  for (const Row& row :
       {Row{"50", "48", false, ""}, Row{"50   ", "47", true, "Turn counter reported close to 50 turns."},
        Row{" 50 ", "12", true, "Turn counter reported close to  50 turns."}, Row{"0", "0", false, ""},
        Row{"", "0", false, ""}}) {
    SCOPED_TRACE(row.floor_line + "/" + row.turns);
    RunRig rig;
    rig.s.ConfigText(2) = row.floor_line;
    rig.Fields("4", "7", "1.5");
    // The check comes between the trade and the move, so a stopped run sends no sector but still
    // puts the setting back and redisplays.
    Script after = row.stops ? SettingOn() + Redisplay() : Arrive("7\r", "7") + SettingOn() + Redisplay();
    ScriptedGame game(rig, SettingOff() + Redisplay("1") + OneTrade(row.turns) + after);
    EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ResumeMainLoop);
    ExpectScriptFollowed(game);
    EXPECT_EQ(rig.s.AbortReason, row.reason);
  }
}

TEST(TradeRuns, AlternateSectorEqualToTheStartIsSentEveryTime) {
  RunRig rig;
  rig.Fields("4", "123", "3");
  // Going there and going back both name 123, and the loop does not skip a move to the sector it
  // is already in.
  ScriptedGame game(rig, SettingOff() + Redisplay("123") + OneTrade() + Arrive("123\r", "123") + OneTrade() +
                             Arrive("123\r", "123") + OneTrade() + Arrive("123\r", "123") + SettingOn() + Redisplay());
  EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ResumeMainLoop);
  ExpectScriptFollowed(game);
}

TEST(TradeRuns, NegotiationEndingEndsTheRun) {
  RunRig rig;
  rig.Fields("1", "7", "5");
  // Four more trades were asked for, but the missing port ends the run before any move, and the
  // setting is still restored.
  ScriptedGame game(rig, SettingOff() + Redisplay("1") +
                             Script{{"P", {"P\r\nThere is no port in this sector!\r\n" + kCommandPrompt}}} +
                             SettingOn() + Redisplay());
  EXPECT_EQ(rig.run([&] { RunTradeLoop(rig.s); }).ending, Ending::ResumeMainLoop);
  ExpectScriptFollowed(game);
  EXPECT_EQ(rig.s.AbortReason, "No port was found!");
}

// Sets up by hand what the loop would have learned from the fields and the first display.
// NextSector names the sector the ship is in, so the first move goes to the other one, 199.
struct MoveRig : Rig {
  MoveRig() {
    TradeRunOf(s).StartSector = "123";
    TradeRunOf(s).AlternateSector = "199";
    TradeRunOf(s).NextSector = "123";
  }
};

TEST(MoveToNextSector, FerrengiStopsTheRunWithOneOfTwoMessages) {
  struct Row {
    Script game;
    std::string message;
  };
  const std::string ferrengi = "\r\n\x1b[1;31mFerrengi Ship Encountered!\r\n";
  // The messages differ only in the capital of "Loop", and that tells the two paths apart: the
  // first is for an encounter straight after the sector is sent, the second for one met while
  // answering autopilot stops.
  for (const Row& row : {Row{{{"199\r", {"199\r\n" + ferrengi + "Your options: (A)ttack (R)etreat ? "}}},
                             "Trade Loop aborted due to Ferrengi!"},
                         Row{{{"199\r", {kAutopilot}}, {"E ", {kStopHere}}, {"N ", {ferrengi}}},
                             "Trade loop aborted due to Ferrengi!"}}) {
    MoveRig rig;
    ScriptedGame game(rig, row.game);
    EXPECT_EQ(rig.run([&] { MoveToNextSector(rig.s); }).ending, Ending::ResumeMainLoop);
    ExpectScriptFollowed(game);  // and nothing more: no "D"
    const std::string screen = rig.take_screen_bytes();
    const std::string tail = "\r\r\n\x1b[1;37;40m" + row.message + "\r\n";
    EXPECT_EQ(screen.substr(screen.size() - tail.size()), tail);
  }
}

TEST(MoveToNextSector, FlipsBetweenTheTwoSectors) {
  MoveRig rig;
  ScriptedGame game(rig, Arrive("199\r", "199") + Arrive("123\r", "123") + Arrive("199\r", "199"));
  // NextSector is read between moves, inside the run, since each move overwrites it. The third
  // move shows that the flip goes on after a full round trip.
  rig.run([&] {
    MoveToNextSector(rig.s);
    EXPECT_EQ(TradeRunOf(rig.s).NextSector, "199");
    MoveToNextSector(rig.s);
    EXPECT_EQ(TradeRunOf(rig.s).NextSector, "123");
    MoveToNextSector(rig.s);
  });
  ExpectScriptFollowed(game);
}

}  // namespace
}  // namespace dorvane::testing
