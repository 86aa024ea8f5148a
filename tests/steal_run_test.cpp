/*
 * Runs the steal loop against a scripted game. A test types the steal type and the number of
 * visits, RunStealLoop writes to the fake line, and StealGame answers each write at once from its
 * own small state. Many checks compare the whole string sent, which pins the order of the steps,
 * together with the ending and the abort reason. Two tests feed single lines to the number readers
 * alone, and StealBust adds a sector file on disk to see which bytes a bust changes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "stealing/steal_run.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

const std::string kPrompt = "\r\nCommand [TL=00:00:00]:[1] (?=Help)? ";

// The game as the steal run sees it: the computer, the "I" display, the
// port menu with its trade and rob paths.
struct StealGame {
  std::string experience = "1,000";
  bool port_can_be_robbed = true;
  bool steal_question = true;  // "S" brings the steal question, not the command line
  std::string offered = "250";
  std::vector<std::string> turns = {"150"};  // one per docking for a trade
  bool bust = false;

  bool setting_on = true, in_computer = false, at_port = false, stealing = false;
  int dockings = 0;
  std::string typed;

  void attach(FakeLink& line) {
    // The handler keeps a pointer to this game, so the game has to outlive the last write to the
    // line.
    line.on_write = [this](FakeLink& l, std::string_view bytes) { answer(l, std::string(bytes)); };
  }

  // Matches whole writes, not single characters: "20" or "R  " has to come in one write to be
  // understood. The order of the branches matters, since the same letter means different things in
  // the computer, at the port and at the steal question. A write that fits nowhere gets no answer,
  // and the run then waits.
  void answer(FakeLink& l, const std::string& b) {
    // Checked first because a quantity can look like a commodity number. With type 3 and a cap of
    // 3 the run sends "3" twice: the first picks the product, the second must be gathered here as
    // the quantity until the return arrives.
    if (stealing) {
      if (b != "\r") {
        typed += b;
        return;
      }
      stealing = false;
      typed.clear();
      l.arrive(bust ? "\r\nSuddenly you're Busted!\r\n" : "\r\nSuccess! The goods are yours.\r\n");
      // After a bust no prompt follows, so the run has to recognise the bust from the message
      // itself.
      if (!bust) l.arrive(kPrompt);
      return;
    }
    if (in_computer) {
      if (b == "N") {
        setting_on = !setting_on;
        l.arrive(std::string("\r\nANSI graphics now ") + (setting_on ? "ON" : "OFF") + "\r\n");
        l.arrive("Computer command [TL=00:00:00]:[1] (?=Help) ?");
      } else if (b == "Q") {
        in_computer = false;
        l.arrive(kPrompt);
      }
      return;
    }
    if (b == "C") {
      in_computer = true;
      l.arrive("\r\nComputer activated\r\n");
      l.arrive("Computer command [TL=00:00:00]:[1] (?=Help) ?");
    } else if (b == "I") {
      l.arrive("\r\nRank and Exp: " + experience + " points, Alignment=0 Neutral\r\n");
      l.arrive(kPrompt);
    } else if (b == "D") {
      l.arrive("\r\nSector  : 7 in uncharted space." + kPrompt);
    } else if (b == "P") {
      at_port = true;
      l.arrive(std::string("\r\n<T> Trade at this Port\r\n") + (port_can_be_robbed ? "<R> Rob this Port\r\n" : "") +
               "<Q> Quit, nevermind\r\n");
      l.arrive("\r\nEnter your choice [T] ?");
    } else if (at_port && b == "Q") {
      at_port = false;
      l.arrive(kPrompt);
    } else if (at_port && b == "T") {
      at_port = false;
      // The last entry repeats once the list is used up. With {"150", "47"} the first docking
      // reports 150 turns, and the second and later ones 47.
      std::string t = turns.at(std::min<size_t>(dockings++, turns.size() - 1));
      l.arrive("\r\nYou have 20 holds, " + t + " turns left.\r\n");
      l.arrive("How many holds of Fuel Ore do you want to sell [20]?");
    } else if (b == "0" || b == "20") {
      typed += b;
    } else if (b == "\r" && (typed == "0" || typed == "20")) {
      // The negotiation's answers: Fuel Ore first, then Organics, then the prompt.
      if (typed_trades++ % 2 == 0)
        l.arrive("\r\nHow many holds of Organics do you want to sell [20]?");
      else
        l.arrive(kPrompt);
      trades += typed + ",";
      typed.clear();
    } else if (at_port && b == "R  ") {
      at_port = false;
      l.arrive("\r\n<R>ob credits or <S>teal product (?=Help) ?");
    } else if (b == "S") {
      // Falling back to the command prompt here lets a test check that the run notices it did not
      // reach the steal question.
      if (!steal_question) {
        l.arrive(kPrompt);
        return;
      }
      l.arrive("\r\nWhich product? <1> Fuel Ore <2> Organics <3> Equipment (Q=Quit) ?");
    } else if (b.size() == 1 && b[0] >= '1' && b[0] <= '5') {
      commodities += b;
      stealing = true;
      typed.clear();
      l.arrive("\r\nHow many holds of Organics do you want to steal [" + offered + "]?");
    }
  }
  int typed_trades = 0;
  std::string trades;       // the negotiation's quantity answers
  std::string commodities;  // every commodity number given to the steal question
};

class Steal : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(rig, game); }

  // Also called for the rigs that tests build in a loop, which share the fixture's directory. The
  // path ends in "/" because the file name is appended to it directly. The trailing blanks in the
  // numbers are deliberate, to show that they do no harm.
  void Prepare(Rig& r, StealGame& g) {
    r.s.ConfigText(1) = dir_.string() + "/";
    r.s.ConfigText(2) = "50 ";
    r.s.ConfigText(39) = "30  ";
    r.s.StealingMenu = {"MENU", ""};
    g.attach(*r.line);
  }
  // Typed text, one key per character; an extended key (byte 0 first) as one key.
  static void Keys(Rig& r, const std::string& typed) {
    // An extended key has to stay one entry in the queue; split up, its second byte would be read
    // as an ordinary character.
    if (!typed.empty() && typed[0] == '\0') return r.keys->push(typed);
    for (char c : typed) r.keys->push(std::string(1, c));
  }

  Rig rig;
  StealGame game;
  // Has to stay above dir_: members are initialised in the order they are declared, and dir_ takes
  // its path from this one.
  const TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

// The game starts with the setting on, so the press at the start of a run turns it off and the one
// inside kEnd turns it on again. That is why tests look at setting_on afterwards: an ending that
// skipped its press would leave the player's setting changed.
const std::string kOn = "CNQ";  // one press of the computer's setting switch
const std::string kEnd = kOn + "D";

TEST_F(Steal, SingleStealAsksForAtMostTheCap) {
  struct Case {
    std::string type, experience, line39, offered, answer;
  };
  const Case cases[] = {
      {"2", "1,000", "30  ", "250", "33"},  // commas removed, fraction dropped
      {"1", "1,000", "30", "20", "20"},
      {"3", "100", "30", "250", "3"},     // exactly 100 goes on
      {"5", "1000", "5000", "250", "0"},  // a cap of 0 asks for nothing
  };
  for (const Case& c : cases) {
    Rig r;
    r.s.EscPrefix = "\x1b[";
    StealGame g;
    Prepare(r, g);
    g.experience = c.experience;
    g.offered = c.offered;
    r.s.ConfigText(39) = c.line39;
    Keys(r, c.type + "\r1\r");
    Outcome out = r.run([&] { RunStealLoop(r.s); });
    EXPECT_EQ(out.ending, Ending::ResumeMainLoop) << c.type;
    // A single visit goes straight to the rob menu with no trade first, unlike the repeated runs
    // below.
    EXPECT_EQ(r.sent, kOn + "IPR  S" + c.type + c.answer + "\r" + kEnd) << c.type;
    // The run leaves the configuration line trimmed in the session, not just in its own
    // calculation.
    EXPECT_EQ(r.s.ConfigText(39), rtrim(c.line39));
    EXPECT_TRUE(g.setting_on);
    EXPECT_EQ(StealRunOf(r.s).StealType.stored(), std::stof(c.type));
  }
}

TEST_F(Steal, RepeatedRunTradesTheStolenCommodityBeforeEachSteal) {
  Keys(rig, "2\r2\r");
  Outcome out = rig.run([&] { RunStealLoop(rig.s); });
  ASSERT_EQ(out.ending, Ending::ResumeMainLoop);
  EXPECT_EQ(rig.s.TradeType.stored(), 5.0f);
  const std::string visit = "PT0\r20\rPR  S233\r";  // Organics only, then the steal with "2"
  // Experience is asked for once, before the first visit, so both steals use the same cap of 33.
  EXPECT_EQ(rig.sent, kOn + "I" + visit + visit + kEnd);
  EXPECT_EQ(game.commodities, "22");
}

TEST_F(Steal, TypesFourAndFiveTradeEverythingAndAreSentAsTyped) {
  Keys(rig, "4\r2.5\r");  // 2.5 visits: two
  Outcome out = rig.run([&] { RunStealLoop(rig.s); });
  ASSERT_EQ(out.ending, Ending::ResumeMainLoop);
  EXPECT_EQ(rig.s.TradeType.stored(), 7.0f);
  // Both quantity questions are answered with the full 20 holds, where type 2 answered 0 for Fuel
  // Ore.
  const std::string visit = "PT20\r20\rPR  S433\r";
  EXPECT_EQ(rig.sent, kOn + "I" + visit + visit + kEnd);
}

TEST_F(Steal, EveryAbortEndsThroughTheReport) {
  struct Case {
    const char* what;
    std::function<void(StealGame&, Rig&)> setup;
    std::string keys, reason, sent;
  };
  const Case cases[] = {
      {"experience 99", [](StealGame& g, Rig&) { g.experience = "99"; }, "1\r1\r", "Not enough experience!",
       kOn + "I" + kEnd},
      {"no rob line", [](StealGame& g, Rig&) { g.port_can_be_robbed = false; }, "1\r1\r",
       "Looking to ROB, NOT trade!!!!", kOn + "IPQ" + kEnd},
      {"general prompt", [](StealGame& g, Rig&) { g.steal_question = false; }, "1\r1\r",
       "Looked for the steal command line, but got the general command line.", kOn + "IPR  S" + kEnd},
      {"turns low",
       [](StealGame& g, Rig&) {
         g.turns = {"150", "47"};
       },
       "2\r3\r", "Turn counter reported close to 50 turns.", kOn + "I" + "PT0\r20\rPR  S233\r" + "PT0\r20\r" + kEnd},
      {"line 39 zero", [](StealGame&, Rig& r) { r.s.ConfigText(39) = "0"; }, "1\r1\r",
       "Configuration line 39 (experience points per hold) must be above 0.", kOn + "I" + kEnd},
      {"line 39 empty", [](StealGame&, Rig& r) { r.s.ConfigText(39) = ""; }, "1\r2\r",
       "Configuration line 39 (experience points per hold) must be above 0.", kOn + "I" + kEnd},
  };
  for (const Case& c : cases) {
    Rig r;
    r.s.EscPrefix = "\x1b[";
    StealGame g;
    Prepare(r, g);
    c.setup(g, r);
    Keys(r, c.keys);
    Outcome out = r.run([&] { RunStealLoop(r.s); });
    EXPECT_EQ(out.ending, Ending::ResumeMainLoop) << c.what;
    EXPECT_EQ(r.s.AbortReason, c.reason) << c.what;
    EXPECT_EQ(r.sent, c.sent) << c.what;
    EXPECT_NE(r.p.console.transcript().find("Reason: " + c.reason + "\r\n"), std::string::npos) << c.what;
    EXPECT_TRUE(g.setting_on) << c.what;
  }
}

TEST_F(Steal, RefusedFieldsShowTheMainScreenWithNothingSent) {
  // The first five fail at the type, which has to be 1 to 5; the last three pass it with "1" and
  // fail at the number of visits.
  for (const char* keys : {"0\r", "6\r", "\r", "\x1b", "x\r", "1\r0\r", "1\r-5\r", "1\r\x1b"}) {
    Rig r;
    StealGame g;
    Prepare(r, g);
    Keys(r, keys);
    Outcome out = r.run([&] { RunStealLoop(r.s); });
    EXPECT_EQ(out.ending, Ending::ShowMainScreen) << keys;
    EXPECT_EQ(r.sent, "") << keys;
    // The key that ended the field, return or Esc, is what remains in PendingKey.
    EXPECT_EQ(r.s.PendingKey, std::string(1, keys[std::string(keys).size() - 1])) << keys;
  }
}

TEST_F(Steal, EscDuringAWaitEndsTheRun) {
  game.experience = "1,000";
  // Takes the place of the handler that Prepare attached and passes on everything but "P".
  rig.line->on_write = [&](FakeLink& l, std::string_view b) {
    if (b == "P") return;  // the port never answers
    game.answer(l, std::string(b));
  };
  Keys(rig, "1\r1\r");
  // Given as a step, the Esc shows up only when the run blocks on the silent port. Pushed at once
  // it could be taken by an earlier wait.
  rig.later([&] { rig.keys->push("\x1b"); });
  Outcome out = rig.run([&] { RunStealLoop(rig.s); });
  EXPECT_EQ(out.ending, Ending::RunTimeError);
  EXPECT_EQ(out.error, 150);
  // Unlike an abort, this way out sends no closing keys, so kEnd is missing.
  EXPECT_EQ(rig.sent, kOn + "IP");
}

TEST(StealExperience, ReadFromTheDisplayLine) {
  struct Case {
    const char* line;
    float experience;
  };
  // Reading starts after the first colon, or at the start of the line if there is none, and skips
  // leading blanks. Commas are dropped but a blank ends the number, so "1,5 00" gives 15.
  const Case cases[] = {
      {"Rank and Exp: 1,000 points, Alignment=0", 1000},
      {"Rank and Exp:   12,345,678 points, x", 12345678},
      {"Rank and Exp: 99 points, Alignment: 5", 99},
      {" 250 points, no colon", 250},
      {"Exp: 1,5 00 points,", 15},
  };
  for (const Case& c : cases) EXPECT_EQ(ExperienceFrom(c.line).stored(), c.experience) << c.line;
}

// A comma ends the number here, whereas ExperienceFrom removes it: "1,000" reads as 1 in this
// place and as 1000 there.
TEST(StealHolds, CutBetweenTheFirstBrackets) {
  struct Case {
    const char* line;
    float holds;
  };
  const Case cases[] = {
      {"How many holds of Organics do you want to steal [250]?", 250},
      {"steal [1,000]?", 1},     // no comma removed here
      {"40]?", 40},              // no "[": from the line's start
      {"cargo] steal [7]?", 0},  // "]" before "[": nothing
  };
  for (const Case& c : cases) EXPECT_EQ(OfferedHolds(c.line).stored(), c.holds) << c.line;
}

// A bust and the recording: the question, the name, the sector, the date.
class StealBust : public Steal {
 protected:
  std::string Record(int n, const std::string& note) {
    // The head is 2 + 40 + 45 = 87 bytes, so the note, which begins with the ten-character date,
    // starts at offset 87. Every record is filled up to 147 bytes, and the offsets in the tests
    // below rest on both numbers.
    std::string r = "H" + std::to_string(n % 10) + std::string(40, ' ') + std::string(45, '-') + note;
    r.resize(147, '.');
    return r;
  }
  std::string MakeFile() {
    std::string bytes;
    for (int n = 1; n <= 1000; ++n) bytes += Record(n, "01-02-2003 sector notes");
    std::ofstream(dir_ / "ALPHA.ZAX", std::ios::binary) << bytes;
    return bytes;
  }
  std::string File() {
    std::ifstream in(dir_ / "ALPHA.ZAX", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  Outcome Bust(const std::vector<std::string>& keys) {
    game.bust = true;
    Keys(rig, "2\r1\r");
    // Each answer is a step of its own, released when the program next blocks, so it meets the
    // question it is meant for. The key is captured by value because the step runs after the loop
    // has ended.
    for (const auto& k : keys) rig.later([this, k] { Keys(rig, k); });
    return rig.run([&] { RunStealLoop(rig.s); });
  }
};

TEST_F(StealBust, YesRecordsTodayInTheTypedSector) {
  std::string before = MakeFile();
  rig.process->date = "12-22-2026";
  Outcome out = Bust({"y", "ALPHA\r", "1000\r"});
  ASSERT_EQ(out.ending, Ending::ResumeMainLoop);
  EXPECT_EQ(rig.s.AbortReason, "YOU'VE BEEN BUSTED!!! (OUCH!!!)");
  std::string expected = before;
  // Sector n starts at (n - 1) * 147, so for 1000 the date lies at 146853 + 87 = 146940. Comparing
  // the whole file proves that no other byte moved and the length stayed the same.
  expected.replace(999 * 147 + 87, 10, "12-22-2026");
  EXPECT_EQ(File(), expected);
  EXPECT_EQ(rig.s.FilesInUse[3], rig.s.ConfigText(1) + "ALPHA.ZAX");
  const std::string& t = rig.p.console.transcript();
  const std::string E = "\x1b[";
  EXPECT_NE(t.find("\r\r\n" + E + "1;37;40mYou've Been Busted. Add Sector to .ZAX file? [Y/n] :" + E + "1;34;40m\xdb"),
            std::string::npos);
  EXPECT_NE(t.find("\r\r\n" + E + "2J" + E + "1;37;40m" + E + "1;1HName of .ZAX File :"), std::string::npos);
  EXPECT_NE(t.find(E + "2;1H" + E + "1;37;40mSector :"), std::string::npos);
  EXPECT_NE(t.find(E + "3;1H" + E + "1;37;40mDONE.\r\n"), std::string::npos);
  EXPECT_EQ(rig.sent, kOn + "IPR  S233\r" + kEnd);
  // The sector file was listed under 3; that number being free again means the file has been
  // closed.
  EXPECT_EQ(rig.p.channels.free_channel(), 3);
}

// As on DOS the name finds the file whatever the case of its letters; the
// error screens still list it as typed.
TEST_F(StealBust, ANameInSmallLettersFindsTheFile) {
  std::string before = MakeFile();
  rig.process->date = "12-22-2026";
  ASSERT_EQ(Bust({"y", "alpha\r", "7\r"}).ending, Ending::ResumeMainLoop);
  std::string expected = before;
  expected.replace(6 * 147 + 87, 10, "12-22-2026");
  EXPECT_EQ(File(), expected);
  EXPECT_EQ(rig.s.FilesInUse[3], rig.s.ConfigText(1) + "alpha.ZAX");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no second file";
}

TEST_F(StealBust, AnythingButYesOrABadSectorWritesNothing) {
  struct Case {
    std::vector<std::string> keys;
    bool missing_message;
  };
  const Case cases[] = {
      {{"\r"}, false},
      {{"n"}, false},
      {{std::string(1, '\0') + ";"}, false},  // F1
      {{"Y", "BETA\r"}, true},                // no such file
      {{"Y", "A*\r"}, true},                  // a wildcard names no file of its own
      {{"Y", "ALPHA\r", "0\r"}, false},
      {{"Y", "ALPHA\r", "1001\r"}, false},
      {{"Y", "ALPHA\r", "\x1b"}, false},
  };
  for (const Case& c : cases) {
    // Written anew for each case, so that damage done by one could not hide in the next.
    std::string before = MakeFile();
    Rig r;
    r.s.EscPrefix = "\x1b[";
    StealGame g;
    Prepare(r, g);
    g.bust = true;
    Keys(r, "1\r1\r");
    for (const auto& k : c.keys) r.later([&r, k] { Keys(r, k); });
    Outcome out = r.run([&] { RunStealLoop(r.s); });
    EXPECT_EQ(out.ending, Ending::ResumeMainLoop) << c.keys[0];
    EXPECT_EQ(r.s.AbortReason, "YOU'VE BEEN BUSTED!!! (OUCH!!!)");
    EXPECT_EQ(File(), before) << c.keys[0];
    const std::string& t = r.p.console.transcript();
    // Compares both ways: the message has to appear for a missing file and must not appear in the
    // other cases.
    EXPECT_EQ(t.find("ZAXCON BUILT FILE DOES NOT EXIST!") != std::string::npos, c.missing_message) << c.keys[0];
    EXPECT_EQ(t.find("DONE."), std::string::npos);
    EXPECT_TRUE(g.setting_on);
  }
}

// A data path that does not exist: no sector file there, so the bust
// recording says so and the run ends through the abort report; nothing is
// made on disk and the call goes on.
TEST_F(StealBust, AMissingDataPathGivesTheMissingFileMessage) {
  rig.s.ConfigText(1) = (dir_ / "not" / "yet").string() + "/";
  Outcome out = Bust({"y", "ALPHA\r"});
  ASSERT_EQ(out.ending, Ending::ResumeMainLoop);
  EXPECT_EQ(rig.s.FilesInUse[3], rig.s.ConfigText(1) + "ALPHA.ZAX");
  EXPECT_NE(rig.p.console.transcript().find("ZAXCON BUILT FILE DOES NOT EXIST!"), std::string::npos);
  EXPECT_EQ(rig.sent, kOn + "IPR  S233\r" + kEnd);
  EXPECT_TRUE(game.setting_on);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "not"));
}

TEST_F(StealBust, ASectorBeyondAShortFileIsRefusedNotAppended) {
  // Two records make 294 bytes, while sector 500 would start at 499 * 147 = 73353. A write there
  // would lengthen the file, so the comparison below would catch it.
  std::string bytes = Record(1, "01-02-2003") + Record(2, "01-02-2003");
  std::ofstream(dir_ / "ALPHA.ZAX", std::ios::binary) << bytes;
  Outcome out = Bust({"y", "ALPHA\r", "500\r"});
  ASSERT_EQ(out.ending, Ending::ResumeMainLoop);
  EXPECT_EQ(File(), bytes);
  EXPECT_NE(rig.p.console.transcript().find("Sector 500 is not in the .ZAX file. Nothing recorded.\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace dorvane::testing
