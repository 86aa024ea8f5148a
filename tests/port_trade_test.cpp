/*
 * Plays a scripted game against NegotiatePortTrade and TradeAtCurrentPort and compares each answer
 * byte for byte. A Script is a list of steps, each pairing the bytes expected from the program
 * with the chunks the game then sends; Docking, Sell, Buy and Price build the usual ones. The
 * table of Negotiation cases covers haggling, refusals and odd questions, and the tests after it
 * cover trade types, the turns text and the setting switched around a trade. Many expected offers
 * hang on single precision and on cutting off the fraction, so a change to the arithmetic shows up
 * as a bid that is off by one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/rig.h"
#include "tests/support/scripted_game.h"
#include "trading/port_trade.h"

namespace dorvane::testing {
namespace {

// The shipped haggling lines, as the configuration loader leaves them:
// percentages divided by 100 into single values, steps as read.
void ShippedHaggling(Session& s) {
  // Each commodity has three selling lines and three buying lines, in the order start factor,
  // final factor, step. For c = 1 these are 21 to 23 and 30 to 32, for c = 2 they are 24 to 26 and
  // 33 to 35, and for c = 3 they are 27 to 29 and 36 to 38.
  for (int c = 1; c <= 3; ++c) {
    // The division has to yield a single: 1.15 is then held as 1.14999998, so a price of 200 gives
    // an offer of 229, not 230.
    s.ConfigValue(18 + 3 * c) = number_of("115") / 100;
    s.ConfigValue(19 + 3 * c) = number_of("102") / 100;
    s.ConfigValue(20 + 3 * c) = number_of("0.04");
    s.ConfigValue(27 + 3 * c) = number_of("90") / 100;
    s.ConfigValue(28 + 3 * c) = number_of("98") / 100;
    s.ConfigValue(29 + 3 * c) = number_of("0.03");
  }
  // Switches off the sell-all line, 4, and the never-trade lines after it, so that a case turns on
  // just what it tests.
  for (int k = 4; k <= 7; ++k) s.ConfigText(k) = "NO";
}

// The command prompt at the end is what lets the negotiation return.
const std::string kTaken = "\r\nWe'll take it.\r\n" + kCommandPrompt;

// The last two members have defaults, so a case that needs no late chunks and no extra checks can
// leave them out.
struct TradeCase {
  const char* name;
  std::function<void(Session&)> setup;  // after the shipped haggling lines and TradeType 7
  Script game;                          // from the "P" on
  Ending ending;
  std::vector<std::string> later = {};  // chunks the game sends when dorvane waits
  std::function<void(Rig&)> check = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TradeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const TradeCase& c, std::ostream* os) { *os << c.name; }

class Negotiation : public ::testing::TestWithParam<TradeCase> {};

TEST_P(Negotiation, AnswersTheGameByteForByte) {
  const TradeCase& c = GetParam();
  Rig rig;
  ShippedHaggling(rig.s);
  rig.s.TradeType = 7;
  // Runs after the shipped values are in place, so a case states only its differences from them.
  if (c.setup) c.setup(rig.s);
  // Has to exist before the run starts, since it supplies the replies to what the negotiation
  // sends.
  ScriptedGame game(rig, c.game);
  for (const std::string& chunk : c.later) rig.later([&rig, chunk] { rig.line->arrive(chunk); });

  Outcome out = rig.run([&] { NegotiatePortTrade(rig.s); });

  // Stray bytes reveal an answer the script did not expect, while done reveals a negotiation that
  // stopped too early. Neither check covers the other.
  EXPECT_EQ(game.stray(), "") << "expected next: " << game.next();
  EXPECT_TRUE(game.done()) << "expected next: " << game.next();
  EXPECT_EQ(out.ending, c.ending);
  if (c.check) c.check(rig);
}

// Looked for within the screen output and not compared with all of it, because the game's own text
// surrounds it.
const std::string kRefusalMessage =
    "\r\r\n\r\r\n"
    "\x1b[1;37;40mThe Port is uninterested in your trade values OR you don't have enough\r\n"
    "\x1b[1;37;40mcredits. Try doing a bit of trading by hand until you have enough cash\r\n"
    "\x1b[1;37;40mto reliably trade. Change your trade values by pressing 'F6'.\r\n"
    "\r\r\n";

INSTANTIATE_TEST_SUITE_P(
    PortTrade, Negotiation,
    ::testing::Values(
        TradeCase{"SellingStepsDownToTheFinalFactor", nullptr,
                  Docking("245", Sell("Fuel Ore", "35")) +
                      Script{{"35\r", {Price("200")}},
                             {"229\r", {Price("210")}},  // 200 x 1.14999998 = 229.999995
                             {"233\r", {Price("1000")}},
                             {"1070\r", {Price("1000")}},
                             {"1030\r", {Price("1000")}},
                             {"1019\r", {Price("1000")}},  // 0.99 is below 1: 1.02 (1.01999998)
                             {"1019\r", {kTaken}}},
                  Ending::Returned, {},
                  [](Rig& rig) {
                    // The count comes from the line the game prints on docking.
                    EXPECT_EQ(rig.s.TurnsLeftText, "245");
                    // Commodities are numbered in the order of the configuration blocks, with Fuel
                    // Ore as 1.
                    EXPECT_EQ(PortTradeOf(rig.s).Commodity, 1);
                    EXPECT_EQ(PortTradeOf(rig.s).Selling, 1);
                    // Holds the last offer as digits, without the carriage return that was sent
                    // after it.
                    EXPECT_EQ(PortTradeOf(rig.s).OfferText, "1019");
                  }},
        TradeCase{"BuyingStepsUpToTheFinalFactor", nullptr,
                  Docking("245", Buy("Equipment", "20")) +
                      Script{{"20\r", {Price("100")}},
                             {"89\r", {Price("1000")}},  // 100 x 0.89999998
                             {"929\r", {Price("1000")}},
                             {"959\r", {Price("1000")}},
                             {"989\r", {Price("1000")}},
                             {"980\r", {Price("1000")}},  // 1.02 is above 1: 0.98
                             {"980\r", {kTaken}}},
                  Ending::Returned},
        TradeCase{"FinalOfferSetsTheFinalFactorAtOnce", nullptr,
                  Docking("245", Sell("Organics", "35")) +
                      Script{{"35\r", {Price("200")}},
                             {"229\r", {"\r\nOur final offer is 300 credits.\r\nYour offer [300] ? "}},
                             {"305\r", {Price("300")}},  // 300 x 1.01999998
                             {"305\r", {kTaken}}},
                  Ending::Returned},
        TradeCase{"FinalOfferAndPriceOnOneLineIsTheFinalOfferOnly", nullptr,
                  Docking("245", Buy("Organics", "35")) +
                      Script{{"35\r", {Price("200")}},
                             {"179\r", {"\r\nOur final offer [300] ? "}},
                             {"294\r", {kTaken}}},  // 300 x 0.98000002
                  Ending::Returned,
                  {Price("300")}},
        TradeCase{"FactorSteppingToExactlyOneStays",
                  [](Session& s) {
                    // Fuel Ore sells from 1.5 in steps of 0.5. These values are exact in binary,
                    // so the second factor is exactly 1 and not merely close to it. Only the step
                    // after that, to 0.5, crosses the limit and brings in the final factor, still
                    // the shipped 1.02: 100 becomes 101.
                    s.ConfigValue(21) = number_of("150") / 100;
                    s.ConfigValue(23) = number_of("0.5");
                    // The same from the other side, for buying Organics: 0.5, then exactly 1, then
                    // 1.5 is over the limit and the shipped 0.98 bids 98.
                    s.ConfigValue(33) = number_of("50") / 100;
                    s.ConfigValue(35) = number_of("0.5");
                  },
                  Docking("245", Sell("Fuel Ore", "35")) +
                      Script{{"35\r", {Price("100")}},
                             {"150\r", {Price("100")}},
                             {"100\r", {Price("100")}},  // 1.5 - 0.5 is exactly 1: kept
                             {"101\r", {Buy("Organics", "9")}},
                             {"9\r", {Price("100")}},
                             {"50\r", {Price("100")}},
                             {"100\r", {Price("100")}},  // 0.5 + 0.5 is exactly 1: kept
                             {"98\r", {kTaken}}},
                  Ending::Returned},
        TradeCase{"ZeroHoldsAnsweredBeforeAnyOtherTest", [](Session& s) { PortTradeOf(s).PriceFactor = 0.5; },
                  Docking("245", Sell("Fuel Ore", "0")) + Script{{"0\r", {kTaken}}}, Ending::Returned, {},
                  [](Rig& rig) { EXPECT_EQ(PortTradeOf(rig.s).PriceFactor, Single(0.5)); }},
        TradeCase{"NeverTradeLineAnswersZeroInBothDirections",
                  [](Session& s) {
                    // Two separate reasons for a refusal meet here. Trade type 4 allows Fuel Ore,
                    // so its zeros come from this line, while Organics and Equipment are refused
                    // by the type.
                    s.ConfigText(5) = "YES";
                    s.TradeType = 4;
                  },
                  Docking("245", Sell("Fuel Ore", "35")) +
                      Script{{"0\r", {Buy("Fuel Ore", "20")}},
                             {"0\r", {Buy("Organics", "10")}},
                             {"0\r", {Sell("Equipment", "5")}},
                             {"0\r", {kTaken}}},
                  Ending::Returned},
        TradeCase{"OnlyAnExactYesCounts",
                  [](Session& s) {
                    // Lower case, a trailing blank and a leading blank each fail the comparison,
                    // so all three lines count as not set and the offered holds are accepted.
                    s.ConfigText(5) = "yes";
                    s.ConfigText(6) = "YES ";
                    s.ConfigText(7) = " YES";
                  },
                  Docking("245", Sell("Fuel Ore", "3")) +
                      Script{{"3\r", {Sell("Organics", "4")}}, {"4\r", {Buy("Equipment", "5")}}, {"5\r", {kTaken}}},
                  Ending::Returned},
        TradeCase{"SellAllLineSellsWhateverTheTradeType",
                  [](Session& s) {
                    // Trade type 6 alone would refuse Fuel Ore and Organics. With this line set
                    // both are sold in full, yet buying Fuel Ore is still answered with 0, so the
                    // override works in the selling direction only.
                    s.ConfigText(4) = "YES";
                    s.TradeType = 6;
                  },
                  Docking("245", Sell("Fuel Ore", "35")) +
                      Script{{"35\r", {Sell("Organics", "12")}},
                             {"12\r", {Price("1000")}},  // the selling start factor was still set
                             {"1149\r", {Buy("Fuel Ore", "20")}},
                             {"0\r", {Buy("Equipment", "8")}},
                             {"8\r", {kTaken}}},
                  Ending::Returned},
        TradeCase{"DirectionWithoutCommodityKeepsTheLastCommodity",
                  [](Session& s) {
                    PortTradeOf(s).Commodity = 2;
                    s.ConfigValue(24) = number_of("130") / 100;
                  },
                  Docking("245", "\r\nHow many holds do you want to sell [10]? ") +
                      Script{{"10\r", {Price("1000")}}, {"1299\r", {kTaken}}},  // line 24, 1.29999995
                  Ending::Returned},
        TradeCase{"QuestionWithoutDirectionGetsNoAnswer", nullptr,
                  Docking("245", "\r\nHow many holds of Fuel Ore [10]? "), Ending::Returned, {kCommandPrompt},
                  [](Rig& rig) { EXPECT_EQ(rig.sent, "PT"); }},
        TradeCase{"WantToSellAtTheVeryStartIsNotASellQuestion", nullptr,
                  Docking("245", "\r\nwant to sell [10]? "), Ending::Returned, {kCommandPrompt},
                  [](Rig& rig) {
                    // Only the two docking keys went out, so the holds question got no answer even
                    // though Selling reads 1. A match at the very first position does not count as
                    // a question.
                    EXPECT_EQ(rig.sent, "PT");
                    EXPECT_EQ(PortTradeOf(rig.s).Selling, 1);
                  }},
        TradeCase{"HoldsGoAsWrittenPricesLoseTheirCommas", nullptr,
                  Docking("245", Sell("Fuel Ore", "1,000")) +
                      Script{{"1,000\r", {Price("1,250")}},
                             {"1437\r", {Buy("Organics", " 7")}},
                             {" 7\r", {Price("1,234,567")}},
                             {"1111110\r", {kTaken}}},  // 1234567 x 0.89999998
                  Ending::Returned},
        TradeCase{"MissingHagglingLinesBidZero",
                  [](Session& s) {
                    // Covers both directions of all three commodities. The start factor is 0, and
                    // stepping by 0 stays below 1, which brings in a final factor that is 0 as
                    // well, so both bids are 0.
                    for (int k = 21; k <= 38; ++k) s.ConfigValue(k) = 0;
                  },
                  Docking("245", Sell("Fuel Ore", "35")) +
                      Script{{"35\r", {Price("200")}}, {"0\r", {Price("200")}}, {"0\r", {kTaken}}},
                  Ending::Returned},
        TradeCase{"RefusalDeclinesEveryQuestionThenReports", nullptr,
                  Docking("245", Sell("Fuel Ore", "35")) +
                      Script{{"35\r", {"\r\nWe're not interested.\r\n" + Buy("Organics", "20")}},
                             {"0\r", {Price("100")}},
                             {"0\r", {kCommandPrompt}}} +
                      SettingOn() + Redisplay(),
                  Ending::ResumeMainLoop, {},
                  [](Rig& rig) {
                    // Taken once and kept, because the checks below need the same text twice.
                    std::string screen = rig.take_screen_bytes();
                    size_t at = screen.find(kRefusalMessage);
                    // Must stop the check here on failure, since the next line calculates with
                    // this position.
                    ASSERT_NE(at, std::string::npos);
                    // The echo of the redisplay command follows directly, which shows that the
                    // message is printed before the game is asked to redraw.
                    EXPECT_EQ(screen.substr(at + kRefusalMessage.size(), 3), "D\r\n");
                    EXPECT_EQ(rig.s.PendingKey, "");
                  }},
        TradeCase{"YouOnlyHaveEndsLikeARefusal", nullptr,
                  Docking("245", Buy("Equipment", "20")) +
                      Script{{"20\r", {"\r\nYou only have 100 credits.\r\n" + kCommandPrompt}}} + SettingOn() +
                      Redisplay(),
                  Ending::ResumeMainLoop, {},
                  [](Rig& rig) { EXPECT_NE(rig.take_screen_bytes().find(kRefusalMessage), std::string::npos); }},
        TradeCase{"NoPortIsReported", nullptr,
                  Script{{"P", {"P\r\nThere is no port in this sector!\r\n" + kCommandPrompt}}} + SettingOn() +
                      Redisplay(),
                  Ending::ResumeMainLoop, {},
                  [](Rig& rig) { EXPECT_EQ(rig.s.AbortReason, "No port was found!"); }},
        TradeCase{"NothingToTradeIsReportedAfterThePrompt", nullptr,
                  Docking("245", "\r\nYou don't have anything you can buy or sell here.\r\n" + kCommandPrompt) +
                      SettingOn() + Redisplay(),
                  Ending::ResumeMainLoop, {},
                  [](Rig& rig) { EXPECT_EQ(rig.s.AbortReason, "Nothing here to Trade!"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Each type is tried on all three commodities within one docking, so a refusal must not disturb
// the questions after it.
TEST(PortTrade, TradeTypesRefuseTheirCommodities) {
  struct Row {
    Single trade_type;
    const char* answers;  // Fuel Ore, Organics, Equipment: H = the holds, 0 = refused
  };
  // Types 1 to 3 refuse one commodity each, 4 to 6 accept just one, and 7 takes everything. 0 and
  // 1.5 equal none of the restricting types and so refuse nothing; 1.5 must not be rounded or cut
  // to a whole type.
  for (Row row : {Row{1, "HH0"}, Row{2, "H0H"}, Row{3, "0HH"}, Row{4, "H00"}, Row{5, "0H0"}, Row{6, "00H"},
                  Row{7, "HHH"}, Row{0, "HHH"}, Row{1.5, "HHH"}}) {
    SCOPED_TRACE(static_cast<double>(row.trade_type));
    Rig rig;
    ShippedHaggling(rig.s);
    rig.s.TradeType = row.trade_type;
    const char* names[] = {"Fuel Ore", "Organics", "Equipment"};
    // The first question belongs to docking; the loop below attaches each later one to the answer
    // before it.
    Script script = Docking("245", Buy(names[0], "11"));
    for (int c = 0; c < 3; ++c) {
      // The holds offered are 11, 12 and 13, one amount for each commodity, so an answer given to
      // the wrong question cannot pass. For c = 0 the step expects 11 or 0 and then asks about
      // Organics with 12.
      std::string next = c < 2 ? Buy(names[c + 1], "1" + std::to_string(c + 2)) : kTaken;
      script.push_back({row.answers[c] == 'H' ? "1" + std::to_string(c + 1) + "\r" : "0\r", {next}});
    }
    ScriptedGame game(rig, script);
    EXPECT_EQ(rig.run([&] { NegotiatePortTrade(rig.s); }).ending, Ending::Returned);
    EXPECT_TRUE(game.done()) << "expected next: " << game.next() << ", got " << game.stray();
  }
}

// Counted from 1, the text begins two places after the first comma, which skips the comma and its
// blank, and ends before " turns left". With no comma the position is 0, so the text begins at the
// second character and "Now 7" gives "ow 7". An earlier comma pulls more text in, and a first
// comma that comes after the phrase leaves nothing.
TEST(PortTrade, TurnsLeftAreCutFromTheFirstComma) {
  struct Row {
    const char* line;
    const char* turns;
  };
  for (Row row : {Row{"One turn deducted, 245 turns left.", "245"}, Row{"Now 7 turns left.", "ow 7"},
                  Row{"Oh, well,  12 turns left.", "well,  12"}, Row{"Late: 9 turns left. Oh, well.", ""}}) {
    SCOPED_TRACE(row.line);
    Rig rig;
    // Written out instead of using Docking, because the line that carries the turns differs from
    // row to row.
    ScriptedGame game(rig,
                      {{"P", {"Enter your choice [T] ?"}}, {"T", {std::string(row.line) + "\r\n" + kCommandPrompt}}});
    EXPECT_EQ(rig.run([&] { NegotiatePortTrade(rig.s); }).ending, Ending::Returned);
    EXPECT_EQ(rig.s.TurnsLeftText, row.turns);
  }
}

// The script fixes the order: setting off, docking and haggling, setting on, then the redisplay.
// The offer of 114 is 100 x 1.14999998 with the fraction cut off.
TEST(PortTrade, TradeAtCurrentPortSwitchesTheSettingAroundTheNegotiation) {
  Rig rig;
  ShippedHaggling(rig.s);
  // Type 3 accepts Equipment, so the holds are sold, and the type reads 7 once the trade is over.
  rig.s.TradeType = 3;
  // A key left over from before the trade must not survive it and reach the main loop.
  rig.s.PendingKey = " ";
  ScriptedGame game(rig, SettingOff() + Docking("245", Sell("Equipment", "5")) +
                             Script{{"5\r", {Price("100")}}, {"114\r", {kTaken}}} + SettingOn() + Redisplay());
  EXPECT_EQ(rig.run([&] { TradeAtCurrentPort(rig.s); }).ending, Ending::ResumeMainLoop);
  EXPECT_TRUE(game.done()) << "expected next: " << game.next() << ", got " << game.stray();
  EXPECT_EQ(rig.s.TradeType, 7);
  EXPECT_EQ(rig.s.PendingKey, "");
}

TEST(PortTrade, EscEndsTheTradeWithTheSettingLeftOff) {
  Rig rig;
  ShippedHaggling(rig.s);
  // The empty text after docking leaves the negotiation waiting for a question, and that is the
  // moment at which the Esc below is delivered.
  ScriptedGame game(rig, SettingOff() + Docking("245", ""));
  rig.later([&] { rig.keys->push("\x1b"); });
  Outcome out = rig.run([&] { TradeAtCurrentPort(rig.s); });
  // Esc leaves through the error path and not by resuming the main loop as a finished trade does.
  EXPECT_EQ(out.error, 150);
  // CNQ switches the setting off and PT docks. Nothing follows, so neither the switch back on nor
  // the redisplay is sent after an Esc.
  EXPECT_EQ(rig.sent, "CNQPT");
}

}  // namespace
}  // namespace dorvane::testing
