/*
 * Haggles at a port of the game by answering its prompts as they arrive. NegotiatePortTrade docks,
 * notes the turns left, then waits for one of seven texts at a time and hands each to its routine.
 * A quantity prompt has to come before the price prompts: AnswerQuantity stores commodity,
 * direction and first factor in PortTradeState, and CounterOffer and FinalOfferFactor work from
 * these. The command prompt ends the haggling normally; refusals and a missing port have endings
 * of their own.
 */
#include "trading/port_trade.h"

#include <array>
#include <vector>

#include "dialogue/game_setting.h"
#include "dialogue/prompt_matcher.h"
#include "startup/config_lines.h"
#include "startup/serial_channel.h"
#include "terminal/main_loop.h"

namespace dorvane {
namespace {

// The haggling wait's answers, by MatchIndex.
enum Haggle { kQuantity = 1, kFinalOffer, kPrice, kNothingToTrade, kCommandPrompt, kNotInterested, kOnlyHave };

struct Refusals {
  int trade_type;
  std::vector<std::string_view> names;  // in test order
};

// The commodities each trade type refuses; any other type trades all three.
const std::array<Refusals, 6> kRefusedByTradeType = {{
    {1, {"Equipment"}},
    {2, {"Organics"}},
    {3, {"Fuel Ore"}},
    {4, {"Organics", "Equipment"}},
    {5, {"Fuel Ore", "Equipment"}},
    {6, {"Fuel Ore", "Organics"}},
}};

bool Occurs(const Text& line, std::string_view t) { return find(1, line, t) > 0; }

// mid(line, start, n) for a text cut out between two markers; markers found
// in the wrong order give the empty text instead of a run-time error.
Text Cut(const Text& line, long start, long n) { return n < 0 ? Text() : mid(line, start, n); }

// Configuration line base + 3 × Commodity: the haggling line of the commodity.
int HaggleLine(Session& s, int base) {
  return config_line::Haggling(base, static_cast<int>(static_cast<Extended>(PortTradeOf(s).Commodity)));
}

bool LineIsYes(Session& s, int k) { return s.ConfigText(k) == "YES"; }

// Needs HoldsText from AnswerQuantity. With trade type 4 a question naming Organics gets "0",
// while one naming Fuel Ore gets the full number of holds.
void TradeTypeTest(Session& s) {
  for (const Refusals& r : kRefusedByTradeType) {
    if (s.TradeType != r.trade_type) continue;
    for (std::string_view name : r.names) {
      if (Occurs(s.MatchedText, name)) {
        SendLine(s, "0");
        return;
      }
    }
  }
  SendLine(s, PortTradeOf(s).HoldsText);
}

void AnswerQuantity(Session& s) {
  const Text& m = s.MatchedText;
  long fuel_ore = find(1, m, "Fuel Ore");
  long organics = find(1, m, "Organics");
  long equipment = find(1, m, "Equipment");
  long sell = find(1, m, "want to sell");
  long buy = find(1, m, "want to buy");
  long open = find(1, m, "[");
  long close = find(1, m, "]?");
  PortTradeState& trade = PortTradeOf(s);

  // Kept in the state because CounterOffer picks its configuration lines by them and reads only
  // the price from its own prompt.
  if (fuel_ore > 0) trade.Commodity = 1;
  if (organics > 0) trade.Commodity = 2;
  if (equipment > 0) trade.Commodity = 3;
  if (sell > 0) trade.Selling = 1;
  if (buy > 0) trade.Selling = 0;
  // With "[" at position 20 and "]?" at 23, the text starts at 21 and is two characters long, such
  // as "40".
  trade.HoldsText = Cut(m, open + 1, close - (open + 1));
  Single holds = number_of(trade.HoldsText);

  if (holds == 0) return SendLine(s, "0");
  if ((fuel_ore > 0 && LineIsYes(s, config_line::kNeverTradeFuelOre)) ||
      (organics > 0 && LineIsYes(s, config_line::kNeverTradeOrganics)) ||
      (equipment > 0 && LineIsYes(s, config_line::kNeverTradeEquipment)))
    return SendLine(s, "0");
  if (sell >= 2) {
    trade.PriceFactor = s.ConfigValue(HaggleLine(s, config_line::kSellingFirstFactor));
    // Selling every hold skips TradeTypeTest, so the trade type's refusals do not apply; the
    // never-trade lines above still do.
    if (LineIsYes(s, config_line::kSellEveryOfferedHold)) return SendLine(s, trade.HoldsText);
    return TradeTypeTest(s);
  }
  if (buy > 0) {
    trade.PriceFactor = s.ConfigValue(HaggleLine(s, config_line::kBuyingFirstFactor));
    return TradeTypeTest(s);
  }
  // Neither a sell nor a buy question: nothing is sent.
}

void CounterOffer(Session& s) {
  const Text& m = s.MatchedText;
  long open = find(1, m, "[");
  PortTradeState& trade = PortTradeOf(s);
  trade.OfferText = Cut(m, open + 1, find(1, m, "] ?") - (open + 1));
  for (long comma = find(1, trade.OfferText, ","); comma > 0; comma = find(1, trade.OfferText, ","))
    trade.OfferText = left(trade.OfferText, comma - 1) + mid(trade.OfferText, comma + 1);
  Single price = number_of(trade.OfferText);
  // A price of 1,200 with a factor of 1.25 has become 1200 and gives a bid of 1500; fractions are
  // dropped.
  Single bid = floor(price * trade.PriceFactor);
  trade.OfferText = ltrim(text_of(bid));
  SendLine(s, trade.OfferText);

  // One step toward the port's price; past it, the final factor.
  if (trade.Selling == 1) {
    // The offer is already sent, so this sets the factor for the next round. From 1.25 with a step
    // of 0.125 it goes to 1.125, then 1; then 0.875 falls below 1 and the final factor takes its
    // place. Buying mirrors this from below.
    trade.PriceFactor = trade.PriceFactor - s.ConfigValue(HaggleLine(s, config_line::kSellingFactorStep));
    if (trade.PriceFactor < 1) trade.PriceFactor = s.ConfigValue(HaggleLine(s, config_line::kSellingFinalFactor));
  } else {
    trade.PriceFactor = trade.PriceFactor + s.ConfigValue(HaggleLine(s, config_line::kBuyingFactorStep));
    if (trade.PriceFactor > 1) trade.PriceFactor = s.ConfigValue(HaggleLine(s, config_line::kBuyingFinalFactor));
  }
}

void FinalOfferFactor(Session& s) {
  PortTradeState& trade = PortTradeOf(s);
  const int final_factor = trade.Selling == 1 ? config_line::kSellingFinalFactor : config_line::kBuyingFinalFactor;
  // Sends nothing: CounterOffer uses this factor when the next price prompt arrives.
  trade.PriceFactor = s.ConfigValue(HaggleLine(s, final_factor));
}

[[noreturn]] void RefusalEnding(Session& s) {
  // Decline whatever the game still asks until its command prompt is back.
  while (WaitFor(s, {"(?=Help)?", "]?", "] ?"}) != 1) SendLine(s, "0");
  // The callers' own switch back to OFF is not reached from here, because this routine does not
  // return.
  SetGameSetting(s, "now ON", "now OFF");
  const Text& E = s.EscPrefix;
  s.Write("\r\r\n\r\r\n");
  s.Write(E + "1;37;40mThe Port is uninterested in your trade values OR you don't have enough\r\n");
  s.Write(E + "1;37;40mcredits. Try doing a bit of trading by hand until you have enough cash\r\n");
  s.Write(E + "1;37;40mto reliably trade. Change your trade values by pressing 'F6'.\r\n");
  s.Write("\r\r\n");
  Send(s, "D");
  WaitFor(s, {")?"});
  ResumeMainLoop(s);
}

void Dock(Session& s) {
  Send(s, "P");
  if (WaitFor(s, {"[T]", "(?=Help)?"}) == 2) ReportAbort(s, "No port was found!");
}

void ReadTurnsLeft(Session& s) {
  Send(s, "T");
  WaitFor(s, {" turns left."});
  const Text& m = s.MatchedText;
  // Skips the comma and the blank behind it: ", 150 turns left." gives "150".
  long start = find(1, m, ",") + 2;
  s.TurnsLeftText = Cut(m, start, find(1, m, " turns") - start);
}

}  // namespace

void NegotiatePortTrade(Session& s) {
  Dock(s);
  ReadTurnsLeft(s);
  for (;;) {
    // The order here must match the Haggle values. A blank tells two prompts apart: "]?" asks for
    // a quantity, "] ?" for a price.
    switch (WaitFor(s, {"]?", "final offer", "] ?", "anything you can buy", "(?=Help)?", "We're not interested.",
                        "You only have"})) {
      case kQuantity: AnswerQuantity(s); break;
      case kFinalOffer: FinalOfferFactor(s); break;
      case kPrice: CounterOffer(s); break;
      case kNothingToTrade: WaitFor(s, {")?"}); ReportAbort(s, "Nothing here to Trade!");
      case kCommandPrompt: return;
      case kNotInterested:
      case kOnlyHave: RefusalEnding(s);
    }
  }
}

void TradeAtCurrentPort(Session& s) {
  // No entry of kRefusedByTradeType has type 7, so only the never-trade lines can rule a commodity
  // out.
  s.TradeType = 7;
  SetGameSetting(s, "now OFF", "now ON");
  NegotiatePortTrade(s);
  SetGameSetting(s, "now ON", "now OFF");
  Send(s, "D");
  WaitFor(s, {")?"});
  ResumeMainLoop(s);
}

}  // namespace dorvane
