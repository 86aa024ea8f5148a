// A board that hangs up while an automatic function waits on it: the wait
// ends as Esc would (error 150, back to the main loop), the user is told
// once with no key typed, and nothing goes to the game for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "dialogue/prompt_matcher.h"
#include "platform/base/run_time_error.h"
#include "program/run_loop.h"
#include "program/sibling_tools.h"
#include "sectors/download.h"
#include "sim/game.h"
#include "sim/options.h"
#include "startup/configuration.h"
#include "stealing/steal_run.h"
#include "terminal/main_loop.h"
#include "terminal/menus.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"
#include "trading/port_trade.h"
#include "trading/trade_runs.h"

namespace dorvane::testing {
namespace {

const std::string kClosed = "\r\nConnection closed by the remote system.\r\n";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The game stand-in on the rig's line, its answers cut into chunks of up to
// 23 bytes. The line hangs up right behind the n-th occurrence of a text in
// what the game sends: the rest of that answer, and every later one, is lost.
class GameThatHangsUp {
 public:
  GameThatHangsUp(Rig& rig, std::string text, int occurrence)
      : game_(Options()), text_(std::move(text)), occurrence_(occurrence) {
    deliver(*rig.line, game_.connect());
    rig.line->on_write = [this](FakeLink& line, std::string_view bytes) {
      if (!line.gone) deliver(line, game_.receive(bytes));
    };
  }
  const gamesim::Universe& universe() const { return game_.universe(); }
  bool hung_up() const { return hung_up_; }

 private:
  static gamesim::Options Options() {
    auto parsed = gamesim::ParseOptions({"--stdio", "--tame", "--seed", "3"});
    return parsed.options.value_or(gamesim::Options{});
  }

  void deliver(FakeLink& line, std::string answer) {
    const std::string all = delivered_ + answer;
    size_t at = std::string::npos;
    for (int k = 0; k < occurrence_; ++k) at = all.find(text_, at == std::string::npos ? 0 : at + 1);
    if (at != std::string::npos && at + text_.size() > delivered_.size()) {
      answer.resize(at + text_.size() - delivered_.size());
      hung_up_ = true;
    }
    for (size_t from = 0; from < answer.size(); from += 23) line.arrive(answer.substr(from, 23));
    delivered_ += answer;
    line.gone = hung_up_;
  }

  gamesim::Game game_;
  std::string text_;
  int occurrence_;
  std::string delivered_;
  bool hung_up_ = false;
};

struct Function {
  const char* key;
  std::function<std::string(const gamesim::Universe&)> typed;  // the fields it asks for
  std::function<void(Session&)> run;
};

const Function kF1{"F1",
                   [](const gamesim::Universe& u) { return "1\r" + std::to_string(u[1].warps.front()) + "\r3\r"; },
                   RunTradeLoop};
const Function kF2{"F2", [](const gamesim::Universe&) { return std::string(); }, TradeAtCurrentPort};
const Function kF3{"F3", [](const gamesim::Universe&) { return std::string("1\r2\r"); }, RunStealLoop};
const Function kF4{"F4", [](const gamesim::Universe&) { return std::string("alpha\r"); }, DownloadSectorData};
const Function kF7{"F7", [](const gamesim::Universe&) { return std::string(); }, SwitchGameSettingOff};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct WaitCase {
  const char* name;
  const Function& f;
  std::string text;  // the line hangs up right behind it
  int occurrence;
  bool captures;  // a capture phase: the capture file ends with the text
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class HangUpInAWait : public ::testing::TestWithParam<WaitCase> {
 protected:
  const TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

TEST_P(HangUpInAWait, EndsAsEscWouldAndTellsOnce) {
  const WaitCase& c = GetParam();
  Rig rig;
  rig.s.ConfigFileName = DORVANE_SOURCE_DIR "/DORVANE.CFG";
  LoadConfiguration(rig.s);
  rig.s.ConfigText(config_line::kDataPath) = dir_.string() + "/";
  BuildMenus(rig.s);
  rig.s.PendingKey = " ";  // as the key table leaves it
  GameThatHangsUp game(rig, c.text, c.occurrence);
  for (char k : c.f.typed(game.universe())) rig.keys->push(std::string(1, k));

  Outcome out = rig.run([&] { c.f.run(rig.s); });

  ASSERT_TRUE(game.hung_up()) << "the game never sent " << c.text;
  ASSERT_EQ(out.ending, Ending::RunTimeError) << "a wait went on after the hang-up";
  EXPECT_EQ(out.error, kAbandon);
  const std::string& screen = rig.p.console.transcript();
  EXPECT_TRUE(screen.ends_with(kClosed)) << screen.substr(screen.size() - std::min<size_t>(screen.size(), 200));
  EXPECT_EQ(Count(screen, kClosed), 1u);
  EXPECT_EQ(rig.s.PendingKey, "");         // nothing for the main loop to send
  EXPECT_FALSE(rig.p.channels.in_use(3));  // the capture file is closed
  if (c.captures) {
    const std::string capture = ReadAll(dir_ / "ALPHA.TMP");
    EXPECT_TRUE(capture.ends_with(c.text)) << capture.size() << " bytes captured";
  }
}

INSTANTIATE_TEST_SUITE_P(
    HangUp, HangUpInAWait,
    ::testing::Values(WaitCase{"SwitchingTheSetting", kF7, "<Computer deactivated>", 1, false},
                      WaitCase{"F2SwitchingTheSettingOff", kF2, "<Computer activated>", 1, false},
                      WaitCase{"F2Quantity", kF2, "How many holds of ", 1, false},
                      WaitCase{"F2Haggling", kF2, "Your offer [", 2, false},
                      WaitCase{"F2SwitchingTheSettingOn", kF2, "ANSI graphics are now ON", 1, false},
                      WaitCase{"F2Redisplay", kF2, "<Re-Display>", 1, false},
                      WaitCase{"F1Warping", kF1, "Warping to Sector", 1, false},
                      WaitCase{"F1Haggling", kF1, "Your offer [", 3, false},
                      WaitCase{"F3Experience", kF3, "Rank and Exp.", 1, false},
                      WaitCase{"F3Stealing", kF3, "Thieves' den ", 1, false},
                      WaitCase{"F4Computer", kF4, "<Computer activated>", 2, false},
                      WaitCase{"F4DataMode", kF4, "DATA LINK OPEN", 1, false},
                      WaitCase{"F4FirstPhase", kF4, "WARPS ", 1, true},
                      WaitCase{"F4SecondPhase", kF4, "PORTS ", 1, true},
                      WaitCase{"F4LeavingDataMode", kF4, "DATA LINK CLOSED", 1, false},
                      WaitCase{"F4ThirdPhase", kF4, "[PAUSE]", 2, true},
                      WaitCase{"F4SwitchingTheSettingOn", kF4, "ANSI graphics are now ON", 1, false},
                      WaitCase{"F4Redisplay", kF4, "<Re-Display>", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What the line brought before it hung up is read and examined first; only
// a wait that nothing left can end is given up.
struct LeftCase {
  const char* name;
  std::string buffer_before;  // left in the LineBuffer by an earlier wait
  std::string waiting;        // received, not yet read
  int index;                  // 0: given up
  std::string buffer_after;
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

class HangUpWithTextLeft : public ::testing::TestWithParam<LeftCase> {};

TEST_P(HangUpWithTextLeft, ThePromptStillEndsTheWait) {
  const LeftCase& c = GetParam();
  Rig rig;
  MatcherOf(rig.s).LineBuffer = c.buffer_before;
  rig.line->arrive(c.waiting);
  rig.line->gone = true;
  Outcome out = rig.run([&] { WaitFor(rig.s, {"] ?", "(?=Help)?"}); });
  if (c.index == 0) {
    ASSERT_EQ(out.ending, Ending::RunTimeError);
    EXPECT_EQ(out.error, kAbandon);
    EXPECT_EQ(rig.take_screen_bytes(), c.waiting + kClosed);
  } else {
    ASSERT_EQ(out.ending, Ending::Returned);
    EXPECT_EQ(MatcherOf(rig.s).MatchIndex, c.index);
    EXPECT_EQ(rig.take_screen_bytes(), c.waiting);
  }
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer, c.buffer_after);
  EXPECT_EQ(rig.s.PendingKey, "");
}

INSTANTIATE_TEST_SUITE_P(HangUp, HangUpWithTextLeft,
                         ::testing::Values(LeftCase{"PromptStillWaitingOnTheLine", "", "Your offer [100] ? ", 1, ""},
                                           LeftCase{"LineLeftInTheBuffer", "a\r\n(?=Help)?\r\nrest", "", 2, "rest"},
                                           LeftCase{"UnfinishedPromptKeptAsByEsc", "", "no entry\r\nYour offer [1", 0,
                                                    "Your offer [1"},
                                           LeftCase{"NothingLeft", "", "", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole way round: F2 from the main loop, the board gone while it
// haggles. The loop is back without a key, says it once, sends nothing for
// it, and still serves the keys.
TEST(HangUp, TheMainLoopGoesOnAfterItAndDoesNotSayItAgain) {
  Rig rig;
  rig.s.ConfigFileName = DORVANE_SOURCE_DIR "/DORVANE.CFG";
  LoadConfiguration(rig.s);
  BuildMenus(rig.s);
  GameThatHangsUp game(rig, "Your offer [", 1);
  rig.keys->push(Ext(60));  // F2
  size_t sent_when_gone = std::string::npos;
  rig.later([&] {  // the loop waits for a key: the function is over
    sent_when_gone = rig.sent.size();
    rig.keys->push(Ext(35));  // Alt-H
  });
  EXPECT_EQ(rig.run([&] { RunMainLoop(rig.s, false); }).ending, Ending::Deadlock);
  ASSERT_TRUE(game.hung_up());
  const std::string screen = rig.take_screen_bytes();
  EXPECT_EQ(Count(screen, kClosed), 1u);
  const size_t told = screen.find(kClosed);
  EXPECT_LT(screen.rfind("Your offer ["), told);
  EXPECT_GT(screen.find("This function has been disabled"), told);
  ASSERT_NE(sent_when_gone, std::string::npos);
  EXPECT_EQ(rig.sent.size(), sent_when_gone);  // no ESC, no blank went after it
  EXPECT_EQ(rig.sent.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace dorvane::testing
