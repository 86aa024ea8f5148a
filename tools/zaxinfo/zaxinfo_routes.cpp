/*
 * Turns a sector book into a ranked list of trade routes and a list of port sectors, walking the
 * sectors from kFirstSector to kLastSector for both. Routes pair a port sector with the port
 * sectors its warps reach. A route holds a pointer into what CommodityPairs() returns, so that
 * list must outlive the routes.
 */
#include "tools/zaxinfo/zaxinfo_routes.h"

#include <algorithm>
#include <tuple>

#include "platform/base/text.h"

namespace dorvane {
namespace {

bool LeadsTo(const SectorBook& book, long from, long to) {
  std::vector<long> warps = WarpsOf(book[from]);
  return std::find(warps.begin(), warps.end(), to) != warps.end();
}

long Amount(const Text& port, int commodity) { return static_cast<long>(number_of(AmountText(port, commodity))); }

long SmallestAmount(const Text& a, const Text& b, const CommodityPair& pair) {
  return std::min({Amount(a, pair.first), Amount(a, pair.second), Amount(b, pair.first), Amount(b, pair.second)});
}

}  // namespace

std::vector<TradeRoute> FindTradeRoutes(const SectorBook& book) {
  std::vector<TradeRoute> routes;
  for (long from = kFirstSector; from <= kLastSector; ++from) {
    if (!book.has_port(from)) continue;
    std::vector<long> seen;
    for (long to : WarpsOf(book[from])) {
      if (to == from || !book.has_port(to) || std::find(seen.begin(), seen.end(), to) != seen.end()) continue;
      seen.push_back(to);
      bool both_ways = LeadsTo(book, to, from);
      // With warps both ways between 5 and 9, the pass for 9 skips what the pass for 5 lists. A
      // one-way warp from 9 to 5 stays.
      if (both_ways && to < from) continue;  // listed from the lower sector
      for (const CommodityPair& pair : CommodityPairs()) {
        const Text &a = book[from].PortField, &b = book[to].PortField;
        if (TradesPair(a, b, pair)) routes.push_back({from, to, both_ways, &pair, SmallestAmount(a, b, pair)});
      }
    }
  }
  // Negation puts two-way routes first and amount 500 before 300.
  auto rank = [](const TradeRoute& r) {
    return std::make_tuple(!r.both_ways, -r.amount, r.from, r.to, r.pair->first, r.pair->second);
  };
  std::sort(routes.begin(), routes.end(), [&](const TradeRoute& a, const TradeRoute& b) { return rank(a) < rank(b); });
  return routes;
}

std::vector<long> PortSectors(const SectorBook& book) {
  std::vector<long> ports;
  for (long n = kFirstSector; n <= kLastSector; ++n)
    if (book.has_port(n)) ports.push_back(n);
  return ports;
}

}  // namespace dorvane
