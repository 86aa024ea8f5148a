// The terminal's automatic functions, played against the game stand-in
// through a model of the prompt matcher (complete lines one at a time, an
// unfinished line as a whole) with the game's replies cut into small chunks:
// every dialogue reaches its end instead of waiting for a text that never comes.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "sim/game.h"
#include "sim/options.h"

namespace {

using gamesim::Game;

// Thrown by Wait when the game has nothing more to say and no awaited text matched, so a dialogue
// that would hang fails its test at once.
struct Stuck {
  std::string waiting_for, buffer;
};

// Joins the game to a dialogue without threads: Send runs the game at once and queues its whole
// reply in pieces, and Wait or Chunk then takes the pieces one by one. The constructor queues the
// greeting, so a first Wait needs no Send before it.
class Wire {
 public:
  Wire(std::vector<std::string> args, size_t chunk) : game_(Make(std::move(args))), chunk_(chunk) {
    Arrive(game_.connect());
  }

  void Send(const std::string& bytes) { Arrive(game_.receive(bytes)); }

  // The matcher: complete lines first, one at a time; else the unfinished line whole.
  int Wait(const std::vector<std::string>& set) {
    // Returns the position in the set counted from 1, and leaves the matching text in MatchedText.
    // Complete lines without a match are dropped.
    for (;;) {
      if (size_t lf = LineBuffer.find('\n'); lf != std::string::npos) {
        std::string line = LineBuffer.substr(0, lf);
        LineBuffer.erase(0, lf + 1);
        if (int i = Find(line, set)) return Matched(i, line);
        continue;
      }
      bool got = !rx_.empty();
      if (got) {
        LineBuffer += rx_.front();
        rx_.pop_front();
        // A chunk may finish a line and begin another: "ab" followed by "c\nde" has to be tried as
        // "abc" first and only then as "de".
        if (LineBuffer.find('\n') != std::string::npos) continue;
      }
      if (int i = Find(LineBuffer, set)) {
        // The whole unfinished line is used up, including what follows the match, so the next Wait
        // cannot match the same prompt again.
        std::string text = std::exchange(LineBuffer, {});
        return Matched(i, text);
      }
      // Reached with an empty queue only after the leftover text has been tried once more, since
      // an earlier match on a complete line may have left a prompt in the buffer.
      if (!got) throw Stuck{set.front(), LineBuffer};
    }
  }
  // A raw chunk, as the download's capture phases read them; empty when none.
  std::string Chunk() {
    // Bypasses LineBuffer: text that Wait has already moved there is not returned here.
    if (rx_.empty()) return {};
    std::string c = rx_.front();
    rx_.pop_front();
    return c;
  }

  Game& game() { return game_; }
  std::string LineBuffer, MatchedText;

 private:
  static Game Make(std::vector<std::string> args) {
    // The fixed options go in front, so that a test's own "--ansi off" comes later and overrides
    // the "on" given here.
    args.insert(args.begin(), {"--stdio", "--tame", "--ansi", "on"});
    auto r = gamesim::ParseOptions(args);
    // ASSERT cannot be used in a function that returns a value, so a bad option marks the test as
    // failed and play goes on with default options.
    EXPECT_TRUE(r.options.has_value()) << r.message;
    return Game(r.options.value_or(gamesim::Options{}));
  }
  static int Find(const std::string& text, const std::vector<std::string>& set) {
    // The order of the set decides, not the place in the text: if several entries occur, the
    // lowest index wins.
    for (size_t i = 0; i < set.size(); ++i)
      if (text.find(set[i]) != std::string::npos) return static_cast<int>(i) + 1;
    return 0;
  }
  int Matched(int i, std::string text) {
    MatchedText = std::move(text);
    return i;
  }
  void Arrive(const std::string& reply) {
    // The last piece may be shorter. chunk_ must be above zero, or the loop would never advance.
    for (size_t at = 0; at < reply.size(); at += chunk_) rx_.push_back(reply.substr(at, chunk_));
  }

  Game game_;
  size_t chunk_;
  std::deque<std::string> rx_;
};

// Text between the first `from` (skipping `skip` more characters) and the first `to`.
std::string Between(const std::string& s, const std::string& from, size_t skip, const std::string& to) {
  // With "[" and "]?" a text such as "[20]?" gives "20". `to` is searched from the start of the
  // text, so it must not occur before `from`; if it is absent, the result runs to the end.
  size_t a = s.find(from);
  a = a == std::string::npos ? 1 : a + from.size() + skip;
  return s.substr(a, s.find(to) - a);
}

// Expects the command prompt and leaves the game there again. Returns how often N was pressed: 1
// if the first press gave the wanted state, 2 if it gave the other one.
int SetGameSetting(Wire& w, const std::string& wanted, const std::string& other) {
  int presses = 0;
  for (;;) {
    w.Send("C");
    // Entering the computer may be interrupted. A menu is left with Q and a [N] question answered
    // with Y, and then C is sent again; the list detour ends the loop by itself.
    int m = w.Wait({"Computer activated", "?=Menu", "(?=List)", "[N]"});
    if (m == 1) break;
    if (m == 2) w.Send("Q"), w.Wait({")?"});
    if (m == 4) w.Send("Y"), w.Wait({")?"});
    if (m == 3) {
      w.Send("L");
      w.Wait({"(?=Help)"});
      break;
    }
  }
  w.Wait({"(?=Help)"});
  w.Send("N");
  ++presses;
  // N only toggles, so the state before is learned from the reply. After the other state a second
  // press must give the wanted one, and its reply is not checked here.
  if (w.Wait({wanted, other}) == 2) {
    w.Wait({"(?=Help)"});
    w.Send("N");
    ++presses;
  }
  w.Wait({"(?=Help)"});
  w.Send("Q");
  w.Wait({")?"});
  return presses;
}

enum class Ending { Done, NoPort, NothingToTrade, Refused };

// The port negotiation with trade type 7 and the haggling lines 115/102/0.04
// (selling) and 90/98/0.03 (buying).
Ending Negotiate(Wire& w, std::string& turns_left) {
  w.Send("P");
  // The command prompt coming back without a "[T]" means there is no port to trade with.
  if (w.Wait({"[T]", "(?=Help)?"}) == 2) return Ending::NoPort;
  w.Send("T");
  w.Wait({" turns left."});
  // The skip of 1 passes the blank after the comma, so ", 249 turns" gives "249".
  turns_left = Between(w.MatchedText, ",", 1, " turns");
  // Each array is indexed by `selling`: entry 0 for buying, entry 1 for selling.
  float factor = 0, start[2] = {0.90f, 1.15f}, final_factor[2] = {0.98f, 1.02f}, step[2] = {0.03f, 0.04f};
  int selling = 0;
  for (;;) {
    int m = w.Wait(
        {"]?", "final offer", "] ?", "anything you can buy", "(?=Help)?", "We're not interested.", "You only have"});
    const std::string& t = w.MatchedText;
    // "]?" asks for a quantity, and the number suggested in the brackets is sent back. A new
    // product starts again at its first factor; if neither phrase is found, the direction stays as
    // it was.
    if (m == 1) {
      if (t.find("want to sell") != std::string::npos) selling = 1;
      if (t.find("want to buy") != std::string::npos) selling = 0;
      factor = start[selling];
      w.Send(Between(t, "[", 0, "]?") + "\r");
    } else if (m == 2) {
      // Nothing is sent yet: the price question that follows uses this factor.
      factor = final_factor[selling];
    } else if (m == 3) {
      // std::stold stops at a comma, so "1,234" would be read as 1 if the commas stayed.
      std::string offer;
      for (char ch : Between(t, "[", 0, "] ?"))
        if (ch != ',') offer += ch;
      // Rounded down: an offer of 1000 at 1.15 gives 1149, because the float nearest to 1.15 lies
      // just below it.
      long bid = static_cast<long>(std::floor(std::stold(offer) * static_cast<long double>(factor)));
      w.Send(std::to_string(bid) + "\r");
      // Selling goes 1.15, 1.11, 1.07, 1.03 and then stays at 1.02; buying goes 0.90, 0.93, 0.96,
      // 0.99 and then stays at 0.98. The factor thus never crosses 1.
      factor = selling ? factor - step[1] : factor + step[0];
      if (selling && factor < 1) factor = final_factor[1];
      if (!selling && factor > 1) factor = final_factor[0];
    } else if (m == 4) {
      w.Wait({")?"});
      return Ending::NothingToTrade;
    } else if (m == 5) {
      return Ending::Done;
    } else {
      while (w.Wait({"(?=Help)?", "]?", "] ?"}) != 1) w.Send("0\r");
      // Both refusals end here, once each question still asked has been answered with 0 and the
      // command prompt is back for the caller.
      return Ending::Refused;
    }
  }
}

// The game's replies come in chunks this small, so prompts split across reads.
constexpr size_t kChunk = 7;

TEST(GameDialogue, SettingSwitchFromEveryStartAndDetour) {
  struct Start {
    std::vector<std::string> args;
    int presses;
  };
  // Only the game that starts with the setting off needs two presses; the detours on the way into
  // the computer add none.
  for (const Start& s : {Start{{}, 1}, Start{{"--ansi", "off"}, 2}, Start{{"--computer-first", "menu:2"}, 1},
                         Start{{"--computer-first", "list"}, 1}, Start{{"--computer-first", "question"}, 1}}) {
    Wire w(s.args, kChunk);
    w.Send("\r");
    w.Wait({")?"});
    EXPECT_EQ(SetGameSetting(w, "now OFF", "now ON"), s.presses);
    EXPECT_FALSE(w.game().ansi());
    EXPECT_EQ(SetGameSetting(w, "now ON", "now OFF"), 1);
    EXPECT_TRUE(w.game().ansi());
  }
}

TEST(GameDialogue, TradeAtTheStartPortSellsAndBuys) {
  Wire w({}, kChunk);
  w.Wait({")?"});
  SetGameSetting(w, "now OFF", "now ON");
  long credits = w.game().credits();
  std::string turns;
  EXPECT_EQ(Negotiate(w, turns), Ending::Done);
  EXPECT_EQ(turns, "249");
  EXPECT_EQ(w.game().cargo()[2], 0);  // the Equipment sold
  EXPECT_GT(w.game().cargo()[1], 0);  // Organics bought
  // Selling adds credits and buying spends them, so only a change is expected, not its direction.
  EXPECT_NE(w.game().credits(), credits);
}

TEST(GameDialogue, NegotiationEndingsAsSteered) {
  struct Steer {
    std::vector<std::string> args;
    Ending ending;
  };
  for (const Steer& s : {Steer{{"--no-port"}, Ending::NoPort}, Steer{{"--nothing-to-trade"}, Ending::NothingToTrade},
                         Steer{{"--refuse-round", "2"}, Ending::Refused}, Steer{{"--credits", "5"}, Ending::Refused},
                         Steer{{"--final-round", "1"}, Ending::Done}}) {
    Wire w(s.args, kChunk);
    w.Wait({")?"});
    SetGameSetting(w, "now OFF", "now ON");
    std::string turns;
    EXPECT_EQ(Negotiate(w, turns), s.ending) << s.args.front();
  }
}

// A trade run: locate the ship, trade, fly to the partner port and back.
TEST(GameDialogue, TradeRunBetweenNeighbourPorts) {
  Wire w({}, kChunk);
  w.Wait({")?"});
  SetGameSetting(w, "now OFF", "now ON");
  w.Send("D");
  w.Wait({" in "});
  std::string start = Between(w.MatchedText, ": ", 0, " in ");
  w.Wait({"(?=Help)?"});
  ASSERT_EQ(start, "1");
  std::string partner = std::to_string(w.game().universe()[1].warps.front());
  std::string next = start;
  for (int trip = 0; trip < 4; ++trip) {
    std::string turns;
    ASSERT_EQ(Negotiate(w, turns), Ending::Done) << "trip " << trip;
    // Four trips go partner, 1, partner, 1, which is why the run must end in sector 1.
    next = next == start ? partner : start;
    w.Send(next);
    if (std::stoi(next) < 200) w.Send("\r");
    // A neighbour is one warp away, so the prompt must return without the [Y] question of a longer
    // move.
    ASSERT_EQ(w.Wait({"[Y]", "Ferrengi Ship Encountered!", "(?=Help)?"}), 3);
  }
  EXPECT_EQ(w.game().sector(), 1);
  EXPECT_GT(w.game().credits(), 20000);
}

TEST(GameDialogue, LongMoveAnswersEveryStop) {
  for (const char* target : {"500", "120"}) {
    Wire w({"--stops", "3"}, kChunk);
    w.Wait({")?"});
    w.Send(target);
    // Covers both ways of entering a sector: 500 is sent as it is, 120 needs a Return after it.
    if (std::stoi(target) < 200) w.Send("\r");
    ASSERT_EQ(w.Wait({"[Y]", "Ferrengi Ship Encountered!", "(?=Help)?"}), 1) << target;
    w.Send("E");
    w.Send(" ");
    int stops = 0;
    while (w.Wait({"[N]", "Ferrengi Ship Encountered!", "(?=Help)?"}) == 1) {
      ++stops;
      w.Send("N ");
    }
    // The path counts both its ends, hence the 2 taken off. A path of 4 sectors has 2 between and
    // allows 2 stops; longer ones are held to the 3 asked for.
    size_t intermediate = w.game().universe().path(1, std::stoi(target)).size() - 2;
    EXPECT_EQ(stops, static_cast<int>(std::min<size_t>(3, intermediate))) << target;
    EXPECT_EQ(w.game().sector(), std::stoi(target));
  }
}

TEST(GameDialogue, FerrengiBeforeOrAfterTheAutopilotQuestion) {
  for (const char* when : {"before", "after"}) {
    Wire w({"--ferrengi", when}, kChunk);
    w.Wait({")?"});
    w.Send("500");
    int m = w.Wait({"[Y]", "Ferrengi Ship Encountered!", "(?=Help)?"});
    // With "before" the encounter comes in place of the [Y] question; with "after" it shows only
    // once that question is answered.
    if (std::string(when) == "after") {
      ASSERT_EQ(m, 1);
      w.Send("E");
      w.Send(" ");
      m = w.Wait({"[N]", "Ferrengi Ship Encountered!", "(?=Help)?"});
    }
    EXPECT_EQ(m, 2) << when;
  }
}

// The steal run's reading of the experience and one steal.
std::string StealOnce(Wire& w, const std::string& type) {
  w.Send("P");
  // The line with <R> is seen before the "[T]" prompt when robbing is offered, so reaching "[T]"
  // first means it is not.
  if (w.Wait({"<R>", "[T]"}) == 2) {
    w.Send("Q");
    w.Wait({"(?=Help)?"});
    return "no rob";
  }
  w.Wait({"[T]"});
  w.Send("R  ");
  w.Wait({"(?=Help)"});
  w.Send("S");
  if (w.Wait({"(Q=Quit) ?", "(?=Help)?"}) == 2) return "general prompt";
  w.Send(type);
  w.Wait({"]"});
  // At most experience / 30 holds, as the steal run asks.
  int holds = std::min(std::stoi(Between(w.MatchedText, "[", 0, "]")), static_cast<int>(w.game().experience() / 30));
  // With 250 points the cap is 250 / 30 = 8 holds, unless the number in the brackets is lower.
  w.Send(std::to_string(holds) + "\r");
  return w.Wait({"Suddenly you're Busted!", "(?=Help)?"}) == 1 ? "busted" : "stolen";
}

TEST(GameDialogue, StealRunBranches) {
  struct Steer {
    std::vector<std::string> args;
    std::vector<std::string> results;
  };
  for (const Steer& s : {Steer{{"--bust", "2"}, {"stolen", "busted", "no rob"}}, Steer{{"--no-rob"}, {"no rob"}},
                         Steer{{"--steal-refused"}, {"general prompt"}}}) {
    Wire w(s.args, kChunk);
    w.Wait({")?"});
    SetGameSetting(w, "now OFF", "now ON");
    w.Send("I");
    w.Wait({" points,"});
    std::string exp;
    for (char ch : Between(w.MatchedText, ":", 0, " points,"))
      if (ch != ',' && ch != ' ') exp += ch;
    EXPECT_EQ(exp, "250");
    w.Wait({"(?=Help)?"});
    // The steals of one row share one game, so the third attempt of the first row meets the port
    // after the bust.
    for (const auto& expected : s.results) EXPECT_EQ(StealOnce(w, "2"), expected);
  }
}

// The download: data mode, the "I" and "R" phases ended by the first chunk with
// a colon, out of the computer, then "G" paged until the command prompt.
TEST(GameDialogue, DownloadCapturesEveryListing) {
  Wire w({"--page-lines", "40"}, 61);
  w.Wait({")?"});
  SetGameSetting(w, "now OFF", "now ON");
  w.Send("C");
  w.Wait({"(?=Help) ?"});
  // Z is no hexadecimal digit, so the escape ends after 02 and the text goes on with ZDATA.
  w.Send(std::string("\x02ZDATA"));
  w.Wait({":"});
  std::string capture;
  for (const char* key : {"I", "R"}) {
    w.Send(key);
    for (;;) {
      std::string c = w.Chunk();
      ASSERT_FALSE(c.empty()) << "phase " << key << " ran dry";
      capture += c;
      if (c.find(':') != std::string::npos) break;
    }
  }
  w.Send("Q");
  w.Wait({"?=Help)"});
  w.Send("Q");
  w.Wait({"(?=Help)?"});
  w.Send("G");
  std::string tail;
  int blanks = 0;
  for (;;) {
    std::string c = w.Chunk();
    ASSERT_FALSE(c.empty()) << "phase 3 ran dry after " << blanks << " blanks";
    // Keeps a window of recent text so that a prompt split between chunks is still found. With
    // chunks of 61 it grows to 244, then drops 128 and goes on at 177.
    if (tail.size() + c.size() > 255) tail.erase(0, 128);
    tail += c;
    capture += c;
    if (tail.find("(?=Help)?") != std::string::npos) break;
    // The window is not emptied after a blank, so one pause may be answered more than once; the
    // count below is therefore only a lower bound.
    if (tail.find("[PAUSE]") != std::string::npos) w.Send(" "), ++blanks;
  }
  EXPECT_GT(blanks, 5);
  EXPECT_NE(capture.find("WARPS 1000\r\n"), std::string::npos);
  EXPECT_NE(capture.find("END WARPS"), std::string::npos);
  EXPECT_NE(capture.find("END PORTS"), std::string::npos);
  EXPECT_NE(capture.find("END GAZETTEER"), std::string::npos);
}

}  // namespace
