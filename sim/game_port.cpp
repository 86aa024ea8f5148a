// Ports: the port menu, trading with its haggling, and robbing.
#include <algorithm>
#include <cmath>

#include "sim/format.h"
#include "sim/game.h"
#include "sim/palette.h"

namespace gamesim {

using namespace colour;

namespace {
// Runs what a player can do at a port: look at its stock, trade with it or steal from it. PortMenu
// leads to Trade or Rob. Trade restocks the port, charges a turn and then sells before it buys;
// each deal fixes a quantity, derives a hidden limit from UnitPrice and lets Haggle settle the
// price. Haggle only returns a number, so credits, cargo and stock change afterwards, in the
// caller. Thefts alter the same port amounts, and so shift the prices later trades see.
const std::array<long, 3> kBasePrice = {22, 38, 64};
}

// Stock is caught up on demand from the turns used since the last call. The 3 percent step is cut
// to a whole number before it is multiplied: a capacity of 1250 gives 37 a turn, so 370 after 10
// turns, never beyond capacity. Storing last_turn keeps the same turns from counting twice.
void Game::Restock(Port& p) {
  int elapsed = turns_used_ - p.last_turn;
  p.last_turn = turns_used_;
  for (int c = 0; c < kCommodities; ++c)
    p.amount[c] = std::min(p.capacity[c], p.amount[c] + p.capacity[c] * 3 / 100 * elapsed);
}

// A port that wants much pays more; a port with much to sell asks less.
long Game::UnitPrice(const Port& p, int c) const {
  // At 100 percent a buying port pays 1.40 times the base and a selling port asks 0.75 times; at 0
  // percent the factors are 1.05 and 1.0. For a base of 64 the full-stock prices are 90 and 48.
  double pct = p.percent(c) / 100.0;
  double factor = p.buys[c] ? 1.05 + 0.35 * pct : 1.0 - 0.25 * pct;
  return std::max(1L, std::lround(static_cast<double>(kBasePrice[c]) * factor));
}

std::string Game::CommerceTable(const Port& p) const {
  std::string t = C(kBracket) + " Items     Status  Trading % of max OnBoard" + kCrLf + C(kNote) +
                  " -----     ------  ------- -------- -------" + kCrLf;
  for (int c = 0; c < kCommodities; ++c) {
    t += C(kText) + Left(kCommodityNames[c], 10) + " " + Left(p.buys[c] ? "Buying" : "Selling", 7) + C(kValue) +
         Right(Commas(p.amount[c]), 8) + Right(std::to_string(p.percent(c)) + "%", 8) +
         Right(std::to_string(cargo_[c]), 8) + kCrLf;
  }
  return t;
}

Task<> Game::PortMenu() {
  Sector& s = u_[sector_];
  if (!s.has_port) {
    Say(C(kAlarm) + "There is no port in this sector!" + kCrLf);
    co_return;
  }
  // A bust in Steal sets robbed_bust, which closes robbery at this port. The same flag picks the
  // menu line and the accepted keys, so the two stay in step.
  bool can_rob = !opt_.no_rob && !s.robbed_bust;
  Say(std::string(kCrLf) + C(kNote) + "<Port>" + kCrLf + kCrLf + C(kText) + "You approach " + s.port.name + ", Class " +
      std::to_string(s.port.port_class) + " (" + s.port.pattern() + ")." + kCrLf + kCrLf);
  Say(C(kBracket) + "<T>" + C(kText) + " Trade at this Port" + kCrLf);
  if (can_rob) Say(C(kBracket) + "<R>" + C(kText) + " Rob this Port" + kCrLf);
  Say(C(kBracket) + "<Q>" + C(kText) + " Quit, nevermind" + kCrLf + kCrLf + C(kLabel) + "Enter your choice " +
      C(kBracket) + "[T]" + C(kLabel) + " ? ");
  char k = co_await Choice(can_rob ? "TRQ" : "TQ", 'T');
  if (k == 'T') co_await Trade();
  if (k == 'R') co_await Rob();
}

Task<> Game::Trade() {
  Port& p = u_[sector_].port;
  // Tested before Restock and the charge, so a refused visit changes nothing.
  if (turns_ < 1) {
    Say(C(kAlarm) + "You don't have enough turns left." + kCrLf);
    co_return;
  }
  Restock(p);
  // The turn is paid for docking, whether or not a deal follows. Restock has already run, so this
  // turn counts toward growth only at the next restock.
  --turns_;
  ++turns_used_;
  Say(std::string(kCrLf) + C(kText) + "Docking..." + kCrLf + kCrLf + "One turn deducted" + C(kValue) + ", " +
      std::to_string(turns_) + " turns left." + C(kText) + kCrLf + kCrLf + C(kBracket) + "Commerce report for " +
      p.name + kCrLf + kCrLf + CommerceTable(p) + kCrLf + C(kText) + "You have " + C(kValue) + Commas(credits_) +
      C(kText) + " credits and " + C(kValue) + std::to_string(EmptyHolds()) + C(kText) + " empty cargo holds." + kCrLf);
  bool can_sell = false, can_buy = false;
  for (int c = 0; c < kCommodities; ++c) {
    if (p.amount[c] == 0) continue;
    if (p.buys[c] && cargo_[c] > 0) can_sell = true;
    if (!p.buys[c] && EmptyHolds() > 0) can_buy = true;
  }
  if (!can_sell && !can_buy) {
    Say(std::string(kCrLf) + C(kAlarm) +
        "You don't have anything they want, and they don't have anything you can buy." + kCrLf);
    co_return;
  }
  // Selling comes first so that the freed holds and earned credits can serve the purchases. The
  // conditions are tested again for each commodity because every deal can change them.
  for (int c = 0; c < kCommodities; ++c)
    if (p.buys[c] && cargo_[c] > 0 && p.amount[c] > 0) co_await SellToPort(c);
  for (int c = 0; c < kCommodities; ++c)
    if (!p.buys[c] && p.amount[c] > 0 && EmptyHolds() > 0) co_await BuyFromPort(c);
}

Task<> Game::SellToPort(int c) {
  Port& p = u_[sector_].port;
  const std::string& name = kCommodityNames[c];
  Say(std::string(kCrLf) + C(kText) + "We are buying up to " + C(kValue) + Commas(p.amount[c]) + C(kText) +
      ". You have " + C(kValue) + std::to_string(cargo_[c]) + C(kText) + " in your holds." + kCrLf);
  long offered = std::min(cargo_[c], p.amount[c]);
  long n;
  for (;;) {
    Say(C(kLabel) + "How many holds of " + C(kBracket) + name + C(kLabel) + " do you want to sell " + C(kBracket) +
        "[" + std::to_string(offered) + "]?" + C(kReset) + " ");
    n = co_await ReadNumber(6);
    // A negative number stands for taking the default in brackets; zero skips this commodity.
    if (n < 0) n = offered;
    if (n == 0) co_return;
    if (n > cargo_[c])
      Say(C(kAlarm) + "You don't have that many." + kCrLf);
    else if (n > p.amount[c])
      Say(C(kAlarm) + "We're only buying " + Commas(p.amount[c]) + "." + kCrLf);
    else
      break;
  }
  // The limit is the most the port will pay, within about 3 percent of the list value, and the
  // opening price lies 6 to 14 percent below it. Ten units at 90 give a limit near 900; for
  // exactly 900 the port opens between 774 and 846.
  long limit = std::max(1L, std::lround(static_cast<double>(n * UnitPrice(p, c)) * (0.97 + 0.06 * rng_.unit())));
  long first = std::max(1L, std::lround(static_cast<double>(limit) * (0.86 + 0.08 * rng_.unit())));
  long price = co_await Haggle(true, limit, first);
  // A negative price means no deal, and nothing has been changed up to here.
  if (price < 0) co_return;
  credits_ += price;
  cargo_[c] -= static_cast<int>(n);
  p.amount[c] -= static_cast<int>(n);
  experience_ += 1;
  Say(C(kText) + "Agreed, " + C(kValue) + std::to_string(n) + C(kText) + " units for " + C(kValue) + Commas(price) +
      C(kText) + " credits. You receive 1 experience point." + kCrLf);
}

Task<> Game::BuyFromPort(int c) {
  Port& p = u_[sector_].port;
  const std::string& name = kCommodityNames[c];
  Say(std::string(kCrLf) + C(kText) + "We are selling up to " + C(kValue) + Commas(p.amount[c]) + C(kText) +
      ". You have " + C(kValue) + std::to_string(EmptyHolds()) + C(kText) + " empty holds." + kCrLf);
  // The default is capped by both free holds and stock, so accepting it passes both checks below.
  long offered = std::min(EmptyHolds(), p.amount[c]);
  long n;
  for (;;) {
    Say(C(kLabel) + "How many holds of " + C(kBracket) + name + C(kLabel) + " do you want to buy " + C(kBracket) + "[" +
        std::to_string(offered) + "]?" + C(kReset) + " ");
    n = co_await ReadNumber(6);
    if (n < 0) n = offered;
    if (n == 0) co_return;
    if (n > EmptyHolds())
      Say(C(kAlarm) + "You don't have room for that many." + kCrLf);
    else if (n > p.amount[c])
      Say(C(kAlarm) + "We only have " + Commas(p.amount[c]) + " to sell." + kCrLf);
    else
      break;
  }
  // Here the limit is the least the port accepts, and it opens 6 to 14 percent above: a limit of
  // 500 gives a first price between 530 and 570.
  long limit = std::max(1L, std::lround(static_cast<double>(n * UnitPrice(p, c)) * (0.97 + 0.06 * rng_.unit())));
  long first = std::lround(static_cast<double>(limit) * (1.06 + 0.08 * rng_.unit()));
  long price = co_await Haggle(false, limit, first);
  if (price < 0) co_return;
  // The price is known only after haggling, so funds are checked here. Failing leaves cargo and
  // stock alone, but the docking turn stays spent.
  if (price > credits_) {
    Say(C(kAlarm) + "You only have " + Commas(credits_) + " credits." + kCrLf);
    co_return;
  }
  credits_ -= price;
  cargo_[c] += static_cast<int>(n);
  p.amount[c] -= static_cast<int>(n);
  experience_ += 1;
  Say(C(kText) + "Agreed, " + C(kValue) + std::to_string(n) + C(kText) + " units for " + C(kValue) + Commas(price) +
      C(kText) + " credits. You receive 1 experience point." + kCrLf);
}

// The port names a price and moves toward its final offer; an offer within
// its limit is taken, one far beyond it (or any after the final offer) refused.
Task<long> Game::Haggle(bool port_buys, long limit, long first_price) {
  // The final price stays on the acceptable side of the limit, rounding down when buying and up
  // when selling. A limit of 50 gives 48 and 52.
  const long final_price = port_buys ? limit * 97 / 100 : (limit * 103 + 99) / 100;
  long price = first_price;
  bool final = false;
  const char* names_price = port_buys ? "We'll buy them for " : "We'll sell them for ";
  Say(C(kText) + names_price + C(kValue) + Commas(price) + C(kText) + " credits." + kCrLf);
  for (int round = 1;; ++round) {
    Say(C(kLabel) + "Your offer " + C(kBracket) + "[" + Commas(price) + "] ?" + C(kReset) + " ");
    long offer = co_await ReadNumber(12);
    // Taking the default means offering the port's own price, which is within its limit.
    if (offer < 0) offer = price;
    bool within = port_buys ? offer <= limit : offer >= limit;
    // With a limit of 900 a buying port walks away above 1350; with a limit of 500 a selling port
    // does so below 250. Offers between that and the limit get a counteroffer.
    bool absurd = port_buys ? offer > limit * 3 / 2 : offer < limit / 2;
    // In this round even an acceptable offer is refused, since the test below needs absurd to be
    // false.
    if (round == opt_.refuse_round) absurd = true;
    // The player's figure is returned, not the port's, so asking for less than the port named
    // really earns less.
    if (within && !absurd) co_return offer;
    if (absurd || final) {
      Say(C(kAlarm) + "We're not interested." + kCrLf);
      co_return -1;
    }
    // With final_round at 3, the third miss brings the final offer and a fourth ends the talks.
    if (round >= opt_.final_round) {
      final = true;
      price = final_price;
      Say(C(kText) + "Our final offer is " + C(kValue) + Commas(price) + C(kText) + " credits, take it or leave it." +
          kCrLf);
    } else {
      // Each step closes half the gap, and the signed difference works in both directions. Buying
      // with a final price of 873, the port goes from 800 to 836 and then 854.
      price += (final_price - price) / 2;
      Say(C(kText) + names_price + C(kValue) + Commas(price) + C(kText) + " credits." + kCrLf);
    }
  }
}

Task<> Game::Rob() {
  Say(std::string(kCrLf) + C(kAlarm) + "You slip out of the docking queue toward the cargo bays..." + kCrLf);
  for (;;) {
    Say(std::string(kCrLf) + C(kLabel) + "Thieves' den " + C(kBracket) + "(S=Steal product, Q=Quit) " + C(kWhite) +
        "(?=Help) : ");
    char k = co_await Choice("SQ?", 0);
    if (k == 'Q') co_return;
    if (k == 'S') {
      // One attempt ends the visit, whatever its outcome.
      co_await Steal();
      co_return;
    }
    Say(C(kText) + "S steals product from the port's holds; get caught and you pay for it. Q leaves." + kCrLf);
  }
}

Task<> Game::Steal() {
  Port& p = u_[sector_].port;
  if (opt_.steal_refused) {
    Say(C(kAlarm) + "The port's security is on full alert. You back off quietly." + kCrLf);
    co_return;
  }
  if (EmptyHolds() == 0) {
    Say(C(kAlarm) + "You have no empty holds for stolen goods." + kCrLf);
    co_return;
  }
  Say(C(kLabel) + "Which product? " + C(kText) + "1=Fuel Ore 2=Organics 3=Equipment " + C(kBracket) + "(Q=Quit) ?" +
      C(kReset) + " ");
  char k = co_await Choice("123456789Q", 0);
  // Q must be caught before the next test, because its character code is also above '3'. The
  // digits 4 to 9 are accepted just to be answered with a refusal.
  if (k == 'Q') co_return;
  if (k > '3') {
    Say(C(kAlarm) + "We don't stock that product here." + kCrLf);
    co_return;
  }
  int c = k - '1';
  const std::string& name = kCommodityNames[c];
  // A buying port keeps what it has bought; a selling port what it has to sell.
  int stock = p.buys[c] ? p.capacity[c] - p.amount[c] : p.amount[c];
  // For a buying port the amount is what it still wants, so capacity 1000 with amount 700 leaves
  // 300 units to steal.
  if (stock == 0) {
    Say(C(kAlarm) + "There is no " + name + " in the port's holds." + kCrLf);
    co_return;
  }
  int offered = std::min(EmptyHolds(), stock);
  Say(C(kText) + "The port holds " + C(kValue) + Commas(stock) + C(kText) + " units of " + name + ". You have " +
      C(kValue) + std::to_string(EmptyHolds()) + C(kText) + " empty holds." + kCrLf);
  long n;
  for (;;) {
    Say(C(kLabel) + "How many holds of " + name + " do you want to steal " + C(kBracket) + "[" +
        std::to_string(offered) + "]" + C(kLabel) + " ? ");
    n = co_await ReadNumber(6);
    if (n < 0) n = offered;
    if (n <= offered) break;
    Say(C(kAlarm) + "You can't carry that many." + kCrLf);
  }
  if (n == 0) {
    Say(C(kText) + "You decide against it." + kCrLf);
    co_return;
  }
  // Counted after all the early exits, so only real attempts bring the scripted bust closer.
  ++steals_;
  // A positive opt_.bust catches exactly that attempt, zero catches none, and a negative value
  // leaves it to chance unless the game is tame. Taking 20 holds with 1000 experience gives 0.05 +
  // 0.06, or 11 percent; the floor of 1 avoids dividing by zero.
  bool busted = opt_.bust > 0 ? steals_ == opt_.bust
                              : opt_.bust < 0 && !opt_.tame &&
                                    rng_.chance(0.05 + 3.0 * static_cast<double>(n) /
                                                           static_cast<double>(std::max(1L, experience_)));
  if (busted) {
    // Whole-number division: someone with fewer than 10 credits pays nothing.
    long fine = credits_ / 10;
    long lost = experience_ / 10;
    credits_ -= fine;
    experience_ -= lost;
    u_[sector_].robbed_bust = true;
    Say(std::string(kCrLf) + C(kAlarm) + "Suddenly you're Busted!" + kCrLf + C(kText) +
        "The port's guards haul you before the magistrate. You pay " + Commas(fine) + " credits and lose " +
        Commas(lost) + " experience points." + kCrLf);
    co_return;
  }
  cargo_[c] += static_cast<int>(n);
  // Since n is at most the stock, the raised amount cannot pass capacity and the lowered one
  // cannot fall below zero.
  if (p.buys[c])
    p.amount[c] += static_cast<int>(n);  // what it has bought shrinks: it wants more again
  else
    p.amount[c] -= static_cast<int>(n);
  long gain = n / 2 + 1;
  experience_ += gain;
  Say(std::string(kCrLf) + C(kText) + "Success! You load " + std::to_string(n) + " holds of " + name +
      " and slip away unseen. You receive " + std::to_string(gain) + " experience points." + kCrLf);
}

}  // namespace gamesim
