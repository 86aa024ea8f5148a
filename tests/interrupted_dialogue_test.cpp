// Every automatic function played against the game stand-in while it sends
// lines nobody asked for (messages, radio, time warnings), also in the middle
// of a prompt. The lines change nothing in the game, so the terminal must
// send exactly what it sends to the same game without them, byte for byte:
// every quantity, every bid, every command. Or, where the interruption took
// the dialogue off its texts, end with its abort report. It never waits
// without end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "program/sibling_tools.h"
#include "sectors/download.h"
#include "sim/game.h"
#include "sim/options.h"
#include "startup/configuration.h"
#include "stealing/steal_run.h"
#include "terminal/menus.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"
#include "trading/port_trade.h"
#include "trading/trade_runs.h"

namespace dorvane::testing {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct AutomaticFunction {
  const char* key;
  bool downloads;  // F4: its paging blanks follow the chunks; its capture is compared
  // The fields typed when it asks, from the game's universe.
  std::function<std::string(const gamesim::Universe&, unsigned seed)> typed;
  std::function<void(Session&)> run;
};

const AutomaticFunction kFunctions[] = {
    {"F1", false,
     [](const gamesim::Universe& u, unsigned seed) {
       // The start sector and its lowest neighbour have ports that trade both ways.
       return std::to_string(1 + seed % 6) + "\r" + std::to_string(u[1].warps.front()) + "\r3\r";
     },
     RunTradeLoop},
    {"F2", false, [](const gamesim::Universe&, unsigned) { return std::string(); }, TradeAtCurrentPort},
    {"F3", false, [](const gamesim::Universe&, unsigned seed) { return std::to_string(1 + seed % 3) + "\r2\r"; },
     RunStealLoop},
    {"F4", true, [](const gamesim::Universe&, unsigned) { return std::string("alpha\r"); }, DownloadSectorData},
    {"F7/F8", false, [](const gamesim::Universe&, unsigned) { return std::string(); },
     [](Session& s) {
       SwitchGameSettingOff(s);
       SwitchGameSettingOn(s);
     }},
};

struct Played {
  Outcome outcome;
  std::string sent, screen;
  int interruptions = 0;
  std::string listings;  // F4: the capture's listings, the unsolicited lines taken out
};

// The capture's three listings, without the lines the game put in unasked
// (and the part of a prompt they cut off: the game writes it again whole).
std::string Listings(std::string capture) {
  for (const char* start : {"\r\nMessage from ", "\r\nFedComm radio - ", "\r\nYou have "})
    for (size_t at = capture.find(start); at != std::string::npos; at = capture.find(start, at)) {
      const size_t line_start = at == 0 ? 0 : capture.rfind('\n', at - 1) + 1;
      capture.erase(line_start, capture.find("\r\n", at + 2) + 2 - line_start);
      at = line_start;
    }
  std::string listings;
  for (auto [from, to] : {std::pair{"WARPS ", "END WARPS"}, {"PORTS ", "END PORTS"}, {"SECT KIND", "END GAZETTEER"}}) {
    size_t a = capture.find(from), b = capture.find(to);
    if (a == std::string::npos || b == std::string::npos) return "no " + std::string(to) + " in the capture";
    listings += capture.substr(a, b - a);
  }
  return listings;
}

// The download sends a blank for every chunk that finds "[PAUSE]" in its
// tail, so their number follows where the chunks end: one blank a run.
std::string OneBlankARun(std::string sent) {
  for (size_t at = sent.find("  "); at != std::string::npos; at = sent.find("  ", at)) sent.erase(at, 1);
  return sent;
}

Played Play(const AutomaticFunction& f, unsigned seed, int interrupt_percent, const std::filesystem::path& dir) {
  auto parsed = gamesim::ParseOptions(
      {"--stdio", "--tame", "--seed", std::to_string(seed), "--interrupt", std::to_string(interrupt_percent)});
  EXPECT_TRUE(parsed.options) << parsed.message;
  gamesim::Game game(parsed.options.value_or(gamesim::Options{}));
  Rig rig;
  rig.s.ConfigFileName = DORVANE_SOURCE_DIR "/DORVANE.CFG";
  LoadConfiguration(rig.s);
  rig.s.ConfigText(config_line::kDataPath) = dir.string() + "/";
  BuildMenus(rig.s);
  rig.s.PendingKey = " ";  // as the key table leaves it
  unsigned chunking = seed;
  auto deliver = [&](FakeLink& line, const std::string& reply) {
    for (size_t at = 0; at < reply.size();) {
      chunking = chunking * 1103515245u + 12345u;
      size_t n = 1 + (chunking >> 16) % 23;  // prompts cut across reads
      line.arrive(reply.substr(at, n));
      at += n;
    }
  };
  deliver(*rig.line, game.connect());
  rig.line->on_write = [&](FakeLink& line, std::string_view bytes) { deliver(line, game.receive(bytes)); };
  for (char c : f.typed(game.universe(), seed)) rig.keys->push(std::string(1, c));
  // A wait that nothing ends gets Esc, as the user would press it.
  rig.later([&rig] { rig.keys->push("\x1b"); });
  Played played{rig.run([&] { f.run(rig.s); }), rig.sent, rig.p.console.transcript(), game.interruptions(), ""};
  if (f.downloads) played.listings = Listings(ReadAll((dir / "ALPHA.TMP").string()));
  return played;
}

class InterruptedDialogue : public ::testing::Test {
 protected:
  const TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

// Each seed is another universe, other interruptions and other chunk borders.
constexpr unsigned kSeeds = 40;
constexpr int kInterruptPercent = 35;

TEST_F(InterruptedDialogue, EveryFunctionSendsWhatItSendsWithoutInterruptions) {
  for (const AutomaticFunction& f : kFunctions) {
    int interruptions = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
      SCOPED_TRACE(std::string(f.key) + " seed " + std::to_string(seed));
      const Played quiet = Play(f, seed, 0, dir_);
      const Played busy = Play(f, seed, kInterruptPercent, dir_);
      interruptions += busy.interruptions;
      ASSERT_NE(quiet.outcome.ending, Ending::Deadlock);
      EXPECT_NE(busy.outcome.ending, Ending::Deadlock) << "Esc did not end a wait";
      EXPECT_EQ(busy.outcome.error, quiet.outcome.error) << "150: a wait had to be ended with Esc";
      // None of these lines holds a text the dialogues wait for: no abort is due.
      auto aborted = [](const Played& p) { return p.screen.find("Function Aborted!!") != std::string::npos; };
      EXPECT_EQ(aborted(busy), aborted(quiet));
      EXPECT_EQ(busy.outcome.ending, quiet.outcome.ending);
      EXPECT_EQ(busy.outcome.command, quiet.outcome.command);
      if (f.downloads) {
        EXPECT_EQ(OneBlankARun(busy.sent), OneBlankARun(quiet.sent));
        EXPECT_EQ(busy.listings, quiet.listings);
      } else {
        EXPECT_EQ(busy.sent, quiet.sent);
      }
    }
    EXPECT_GE(interruptions, 10) << f.key;
  }
}

}  // namespace
}  // namespace dorvane::testing
