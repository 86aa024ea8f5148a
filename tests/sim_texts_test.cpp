// The game stand-in speaks every awaited text byte for byte, in the order the
// terminal waits for it, with its colours on and off, and reaches each
// steered branch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/game.h"
#include "sim/options.h"

namespace {

using gamesim::Game;
using gamesim::Options;

// Puts "--stdio" ahead of the given arguments in its own copy, so the tests leave it out. A
// rejected list records a failure with the parser's message, yet the caller still gets default
// Options and runs on.
Options Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "--stdio");
  auto r = gamesim::ParseOptions(args);
  EXPECT_TRUE(r.options.has_value()) << r.message;
  return r.options.value_or(Options{});
}

// Feeds each step as one receive(); returns what the game said after the greeting.
std::string Play(const std::vector<std::string>& args, const std::vector<std::string>& steps) {
  // A fresh game for each call, so no cargo, credits or position carry over from one row to the
  // next. What connect() gives back is dropped, which keeps the greeting out of the texts searched
  // later.
  Game g(Parse(args));
  g.connect();
  std::string out;
  for (const auto& s : steps) out += g.receive(s);
  return out;
}

// Checks that the texts occur in this order, each after the previous one.
testing::AssertionResult InOrder(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& t : texts) {
    size_t hit = out.find(t, at);
    if (hit == std::string::npos)
      return testing::AssertionFailure() << "\"" << t << "\" missing after offset " << at << " in:\n" << out;
    // Going on behind the match means a text listed twice must occur twice: with "[N]" found at
    // 10, the search for the next "[N]" starts at 13.
    at = hit + t.size();
  }
  return testing::AssertionSuccess();
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The length test has to come first. With a tail longer than s the unsigned subtraction would
  // wrap, and compare() would throw for a position beyond the end.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One row of the table: the arguments steer the game, the steps are typed one after the other, and
// the last three fields say what the replies must show. An empty ends_with or absent leaves that
// check out.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> steps;
  std::vector<std::string> texts;  // in this order
  std::string ends_with;           // the text the game then waits behind
  std::string absent;              // a text that must not occur
};
// GoogleTest finds this by the argument's namespace and names a failing row with it; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The start sector (1 with seed 1) has a class 2 port and 10 Equipment aboard;
// sector 500 lies several warps away.
const std::vector<Case> kCases = {
    {"CommandPrompt", {}, {"?"}, {}, "(?=Help)?", ""},
    {"SectorDisplay", {}, {"D"}, {": 1 in ", "(?=Help)?"}, ")?", ""},
    {"Computer", {}, {"C"}, {"Computer activated", "(?=Help) ?"}, "(?=Help) ?", "(?=Help)?"},
    {"ComputerLeft", {}, {"C", "Q"}, {")?"}, "(?=Help)?", ""},
    {"SettingOnSwitchedOff", {"--ansi", "on"}, {"C", "N"}, {"now OFF", "(?=Help)"}, "(?=Help) ?", "now ON"},
    {"SettingOffSwitchedOn", {"--ansi", "off"}, {"C", "N"}, {"now ON", "(?=Help)"}, "(?=Help) ?", "now OFF"},
    {"PortMenuWithRob", {}, {"P"}, {"<R>", "[T]"}, "", ""},
    {"PortMenuWithoutRob", {"--no-rob"}, {"P"}, {"[T]"}, "", "<R>"},
    {"NoPort", {"--no-port"}, {"P"}, {"(?=Help)?"}, "(?=Help)?", "[T]"},
    {"Docking", {}, {"P", "T"}, {", 249 turns left.", "Equipment", "want to sell", "[10]?"}, "", ""},
    {"SellAndPrice", {}, {"P", "T", "\r"}, {"want to sell", "] ?"}, "", ""},
    {"NothingToTrade", {"--nothing-to-trade"}, {"P", "T"}, {"anything you can buy", ")?"}, "(?=Help)?", "]?"},
    {"AbsurdOfferRefused",
     {},
     {"P", "T", "\r", "99999999\r", "0\r"},
     {"We're not interested.", "]?", "(?=Help)?"},
     "(?=Help)?",
     ""},
    {"RefuseRound1", {"--refuse-round", "1"}, {"P", "T", "\r", "\r"}, {"We're not interested."}, "", ""},
    {"ShortOfCredits",
     {"--credits", "10"},
     {"P", "T", "0\r", "\r", "\r"},
     {"want to buy", "] ?", "You only have", "(?=Help)?"},
     "",
     ""},
    {"Experience", {"--experience", "1250"}, {"I"}, {": 1,250 points,", "(?=Help)?"}, "", ""},
    {"LowExperience", {"--experience", "99"}, {"I"}, {": 99 points,"}, "", ""},
    {"StealDialogue", {"--bust", "0"}, {"P", "R  ", "S", "2"}, {"<R>", "[T]", "(?=Help)", "(Q=Quit) ?", "]"}, "", ""},
    {"Busted", {"--bust", "1"}, {"P", "R  ", "S", "2", "5\r"}, {"Suddenly you're Busted!", "(?=Help)?"}, "", ""},
    {"StealGivesCommandPrompt", {"--steal-refused"}, {"P", "R  ", "S"}, {"(?=Help)?"}, "(?=Help)?", "(Q=Quit) ?"},
    {"MoveBelow200", {"--tame"}, {"2", "\r"}, {": 2 in ", "(?=Help)?"}, "", "[Y]"},
    {"MoveLong", {"--tame", "--stops", "0"}, {"500", "E", " "}, {"[Y]", ": 500 in ", "(?=Help)?"}, "(?=Help)?", ""},
    {"StopsOnTheWay",
     {"--tame", "--stops", "2"},
     {"500", "E", " ", "N ", "N "},
     {"[Y]", "[N]", "[N]", "(?=Help)?"},
     "(?=Help)?",
     ""},
    {"FerrengiBeforeQuestion", {"--ferrengi", "before"}, {"500"}, {"Ferrengi Ship Encountered!"}, "", "[Y]"},
    {"FerrengiAfterQuestion",
     {"--ferrengi", "after"},
     {"500", "E", " "},
     {"[Y]", "Ferrengi Ship Encountered!"},
     "",
     ""},
    {"DetourMenu", {"--computer-first", "menu"}, {"C", "Q", "C"}, {"?=Menu", ")?", "Computer activated"}, "", ""},
    {"DetourList",
     {"--computer-first", "list"},
     {"C", "L"},
     {"(?=List)", "(?=Help)", "\n", "(?=Help)"},
     "(?=Help) ?",
     ""},
    {"DetourQuestion", {"--computer-first", "question"}, {"C", "Y", "C"}, {"[N]", ")?", "Computer activated"}, "", ""},
    {"DataModePrompt", {}, {"C", "\x02ZDATA"}, {}, ":", ""},
    {"DataModeLeft", {}, {"C", "\x02ZDATA", "Q", "Q"}, {"?=Help)", "(?=Help)?"}, "(?=Help)?", ""},
    {"GazetteerPaged", {"--page-lines", "50"}, {"G", " "}, {"[PAUSE]", "[PAUSE]"}, "[PAUSE]", "(?=Help)?"},
};

// Holds no state of its own; it ties the table's row type to the parameterised test.
class QuotedTexts : public testing::TestWithParam<Case> {};

// A row runs twice, with "--ansi on" and with "--ansi off", unless it brings its own "--ansi";
// then it runs once with its arguments as they stand.
TEST_P(QuotedTexts, ArriveInOrderWithColoursOnAndOff) {
  const Case& c = GetParam();
  bool fixed_setting = false;
  for (const auto& a : c.args) fixed_setting |= a == "--ansi";
  for (const char* setting : {"on", "off"}) {
    // The second letter tells the settings apart, 'n' for "on" and 'f' for "off". A row with its
    // own setting stops here, as a second pass would only repeat the first.
    if (fixed_setting && setting[1] == 'f') break;
    std::vector<std::string> args = c.args;
    if (!fixed_setting) args.insert(args.end(), {"--ansi", setting});
    std::string out = Play(args, c.steps);
    SCOPED_TRACE(std::string("ANSI ") + (fixed_setting ? "as given" : setting));
    EXPECT_TRUE(InOrder(out, c.texts));
    if (!c.ends_with.empty()) {
      EXPECT_TRUE(EndsWith(out, c.ends_with)) << out;
    }
    if (!c.absent.empty()) {
      EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
    }
    // ESC followed by "[" opens a colour sequence. The check is left out for rows with their own
    // setting, because those type "N" at the computer and switch the colours in mid-game, so both
    // kinds of output may turn up.
    bool coloured = out.find("\x1b[") != std::string::npos;
    if (!fixed_setting) {
      EXPECT_EQ(coloured, setting[1] == 'n');
    }
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Game, QuotedTexts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Data mode listings are read by phases that end at the first chunk holding a
// colon: the listing itself must hold none, only its closing prompt.
TEST(GameDataMode, ListingsHoldNoColonButTheirPrompt) {
  for (const char* command : {"I", "R"}) {
    // "\x02ZDATA" is the byte 2 and then five letters: a hex escape takes in as many hex digits as
    // follow, and Z is none. A text starting with A to F would be swallowed into the escape.
    std::string out = Play({"--ansi", "on"}, {"C", "\x02ZDATA", command});
    ASSERT_TRUE(EndsWith(out, ":")) << command;
    // The last place where the command letter stands right before a line end is taken as the start
    // of the listing, which cuts off the earlier prompts and their colons.
    std::string listing = out.substr(out.rfind(std::string(command) + "\r\n"));
    // find() gives the first colon. If that is the last character, there is no other one in the
    // listing.
    EXPECT_EQ(listing.find(':'), listing.size() - 1) << command;
    // The game was started with colours on, so this shows that the listing drops them by itself.
    EXPECT_EQ(listing.find('\x1b'), std::string::npos) << command;
  }
}

// The layout the sector file compiler reads (sim/README.md): every sector's
// warps, and each port's class, directions, amounts and percentages by column.
TEST(GameDataMode, ListingsCarryTheUniverseInTheDocumentedLayout) {
  Game g(Parse({"--ansi", "off", "--seed", "5"}));
  g.connect();
  g.receive("C");
  g.receive("\x02ZDATA");
  std::string index = g.receive("I");
  std::string ports = g.receive("R");
  const gamesim::Universe& u = g.universe();

  // 12 is the length of "WARPS 1000" with its CR and LF, so `at` stands on the first sector's
  // line.
  size_t at = index.find("WARPS 1000\r\n") + 12;
  for (int s = 1; s <= gamesim::kSectors; ++s) {
    size_t end = index.find("\r\n", at);
    std::string line = index.substr(at, end - at);
    at = end + 2;
    ASSERT_EQ(std::stoi(line.substr(0, 4)), s);
    // Four columns for the sector and five for each warp: a sector with 3 warps takes 4 + 15 = 19
    // characters. Asserting the length first keeps the substr() calls below within the line.
    ASSERT_EQ(line.size(), 4 + 5 * u[s].warps.size()) << line;
    for (size_t k = 0; k < u[s].warps.size(); ++k) ASSERT_EQ(std::stoi(line.substr(4 + 5 * k, 5)), u[s].warps[k]);
  }
  EXPECT_EQ(index.compare(at, 11, "END WARPS\r\n"), 0);

  at = ports.find("PORTS ");
  size_t header_end = ports.find("\r\n", at);
  int count = std::stoi(ports.substr(at + 6, header_end - at - 6));
  at = header_end + 2;
  int seen = 0;
  for (int s = 1; s <= gamesim::kSectors; ++s) {
    // Sectors without a port have no line, so `at` moves on only for those with one. The lines
    // must therefore come in ascending sector order.
    if (!u[s].has_port) continue;
    ++seen;
    // 39 columns are 4 for the sector, 2 for the class and 3 times 11 for the goods; CR and LF
    // bring the step to the next line to 41.
    std::string line = ports.substr(at, 39);
    ASSERT_EQ(ports.compare(at + 39, 2, "\r\n"), 0) << line;
    at += 41;
    EXPECT_EQ(std::stoi(line.substr(0, 4)), s);
    EXPECT_EQ(std::stoi(line.substr(4, 2)), u[s].port.port_class);
    // Each good fills 11 columns: a blank, B or S, five for the amount, four for the percentage.
    // For c = 2 these begin at 28, 29, 30 and 35, and the last ends at column 38. stoi() skips the
    // blanks that pad a number.
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(line[6 + 11 * c], ' ');
      EXPECT_EQ(line[7 + 11 * c], u[s].port.buys[c] ? 'B' : 'S');
      EXPECT_EQ(std::stoi(line.substr(8 + 11 * c, 5)), u[s].port.amount[c]);
      EXPECT_EQ(std::stoi(line.substr(13 + 11 * c, 4)), u[s].port.percent(c));
    }
  }
  // The number in the header must match the ports the universe really has, not just the lines that
  // could be read.
  EXPECT_EQ(seen, count);
  EXPECT_EQ(ports.compare(at, 11, "END PORTS\r\n"), 0);
}

TEST(GameDataMode, GazetteerPagesUntilTheCommandPrompt) {
  Game g(Parse({"--ansi", "off", "--page-lines", "100"}));
  g.connect();
  std::string out = g.receive("G");
  int pauses = 0;
  // The limit of 100 ends the loop if the command prompt never comes; each reply before it must
  // stop at a pause.
  while (!EndsWith(out, "(?=Help)?") && pauses < 100) {
    ASSERT_TRUE(EndsWith(out, "[PAUSE]"));
    ++pauses;
    out += g.receive(" ");
  }
  EXPECT_GE(pauses, 3);
  // The prompt is 9 characters long, so its first occurrence lies at the very end: no page before
  // it showed one.
  EXPECT_EQ(out.find("(?=Help)?"), out.size() - 9);
  EXPECT_EQ(g.receive(" "), "");  // blanks left over from the paging change nothing
}

// The price between "[" and "] ?" of the last price question.
long LastPrice(const std::string& out) {
  // Searches from the end, since a reply may hold earlier brackets. In "[1,250] ? " `end` lands on
  // "]", `start` on "[", and dropping the comma leaves 1250.
  size_t end = out.rfind("] ?");
  size_t start = out.rfind('[', end);
  std::string digits;
  for (char ch : out.substr(start + 1, end - start - 1))
    if (ch != ',') digits += ch;
  return std::stol(digits);
}

// Counter-offers a little beyond the port's price are answered with a new
// price, then the final offer after the chosen round; one more is refused.
TEST(GameHaggling, FinalOfferAfterTheChosenRound) {
  for (int final_round : {1, 2, 4}) {
    Game g(Parse({"--ansi", "off", "--final-round", std::to_string(final_round)}));
    g.connect();
    g.receive("P");
    g.receive("T");
    std::string out = g.receive("\r");  // sell the Equipment aboard
    for (int round = 1; round <= final_round; ++round) {
      // Checked before each counter-offer: the port still asks, and has not yet called its offer
      // final. With final round 1 the loop makes a single counter-offer, and its reply must hold
      // the final offer.
      ASSERT_TRUE(EndsWith(out, "] ? ")) << out;
      EXPECT_EQ(out.find("final offer"), std::string::npos) << "round " << round;
      // A fifth above the price just read, so it follows the port as its price moves: 250 gives
      // 300. Multiplying before dividing keeps the integer rounding small, 252 giving 302.
      out = g.receive(std::to_string(LastPrice(out) * 6 / 5) + "\r");
    }
    EXPECT_TRUE(InOrder(out, {"final offer", "\n", "] ?"})) << "final round " << final_round;
    out = g.receive(std::to_string(LastPrice(out) * 6 / 5) + "\r");
    // The refusal ends this sale alone; the port goes on to what it sells, and the 0 below turns
    // that down to get back to the command prompt.
    EXPECT_TRUE(InOrder(out, {"We're not interested.", "want to buy", "]?"}));
    EXPECT_TRUE(InOrder(g.receive("0\r"), {"(?=Help)?"}));
    EXPECT_EQ(g.cargo()[2], 10);  // nothing sold
  }
}

TEST(GameHaggling, OfferWithinTheMarginIsTaken) {
  Game g(Parse({"--ansi", "off"}));
  g.connect();
  g.receive("P");
  g.receive("T");
  // Taken before the sale, so the sum below shows that the player is paid the asked price + 1 and
  // not the port's own price.
  long credits = g.credits();
  std::string out = g.receive("\r");
  long price = LastPrice(out);
  out = g.receive(std::to_string(price + 1) + "\r");  // a credit more than offered
  EXPECT_TRUE(InOrder(out, {"Agreed"}));
  EXPECT_EQ(g.credits(), credits + price + 1);
  EXPECT_EQ(g.cargo()[2], 0);
}

// A sector number of 200 or more completes itself; a smaller one waits for its CR.
TEST(GameMoves, SectorNumbersCompleteAsTheTerminalSendsThem) {
  struct Move {
    std::string typed;
    bool done_before_cr;
  };
  // The value decides, not the number of digits: "0250" counts as 250 and completes itself, while
  // "045" is 45 and waits like "199".
  for (const Move& m : {Move{"2", false}, Move{"199", false}, Move{"200", true}, Move{"1000", true}, Move{"0250", true},
                        Move{"045", false}}) {
    Game g(Parse({"--tame", "--ansi", "off"}));
    g.connect();
    std::string out = g.receive(m.typed);
    // A completed number shows in one of two ways: the game is back at the command prompt, or it
    // asks its [Y] question about a longer way.
    EXPECT_EQ(EndsWith(out, "(?=Help)?") || out.find("[Y]") != std::string::npos, m.done_before_cr) << m.typed;
    if (!m.done_before_cr) {
      out = g.receive("\r");
      EXPECT_TRUE(out.find("(?=Help)?") != std::string::npos || out.find("[Y]") != std::string::npos) << m.typed;
    }
  }
}

TEST(GameMoves, LeftoverCarriageReturnAtThePromptIsIgnored) {
  Game g(Parse({"--tame", "--ansi", "off"}));
  g.connect();
  g.receive("2\r");
  EXPECT_EQ(g.sector(), 2);
  EXPECT_EQ(g.receive("\r"), "");
  EXPECT_EQ(g.receive(" "), "");
}

TEST(GameSeed, SameSeedSameGameOtherSeedOtherUniverse) {
  // Runs through display, port, haggling, a move and both data mode listings, so that chance
  // anywhere along the way would show. The whole transcripts are compared, and for the other seed
  // a single differing byte is enough.
  const std::vector<std::string> script = {"\r",  "D", "P", "T", "\r",        "\r", "\r", "\r", "\r", "I",
                                           "500", "E", " ", "C", "\x02ZDATA", "I",  "R",  "Q",  "Q"};
  std::string a = Play({"--seed", "7"}, script);
  std::string b = Play({"--seed", "7"}, script);
  std::string c = Play({"--seed", "8"}, script);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(GameOptions, BadValuesGiveAClearError) {
  // The first list spells out its type because the bare braces after it give the compiler nothing
  // to deduce one from.
  for (std::vector<std::string> args : {std::vector<std::string>{"--stdio", "--chunk", "x"},
                                        {"--stdio", "--ferrengi", "sideways"},
                                        {"--stdio", "--bogus"},
                                        {"--seed"},
                                        {"--log", "x"}}) {
    auto r = gamesim::ParseOptions(args);
    EXPECT_FALSE(r.options.has_value());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.message.find("gamesim: "), std::string::npos) << r.message;
  }
  // Help comes back without Options too, but with exit code 0, where the bad values above give 2.
  auto help = gamesim::ParseOptions({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.message.find("--computer-first"), std::string::npos);
}

TEST(GameFormFeed, GoesOutBeforeTheChosenText) {
  // The display is asked for twice, so the second form feed found below shows that it goes out at
  // each occurrence and not just the first.
  std::string out = Play({"--formfeed-before", "<Re-Display>"}, {"D", "D"});
  size_t first = out.find("\f");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(out.compare(first + 1, 12, "<Re-Display>"), 0);
  EXPECT_NE(out.find("\f", first + 1), std::string::npos);
}

// The reply that holds the text goes out whole; nothing after it.
TEST(GameFreeze, AnswersNothingAfterTheReplyHoldingTheText) {
  Game g(Parse({"--ansi", "off", "--freeze-after", "<Port>"}));
  g.connect();
  EXPECT_TRUE(EndsWith(g.receive("P"), "Enter your choice [T] ? "));
  // "T" would normally dock at the port; three different keys show that the silence lasts.
  for (const char* key : {"T", "\r", "D"}) EXPECT_EQ(g.receive(key), "") << key;
}

}  // namespace
