#pragma once
// What the whole sector file tells about trading: its ports, and the
// pair-port routes between neighbouring sectors.
#include <vector>

#include "sectors/viewer.h"  // the pair-label rule: a route is a pair F5 shows green
#include "tools/zaxinfo/zaxinfo_book.h"

namespace dorvane {

struct TradeRoute {
  long from = 0, to = 0;   // a warp leads from `from` to `to`
  bool both_ways = false;  // and one leads back
  const CommodityPair* pair = nullptr;
  long amount = 0;  // the smallest of the four amounts the two ports trade in the pair
};

// Every pair of neighbouring port sectors, once for each commodity pair
// they trade, best first: warps both ways before one way, then the larger
// amount, then the lower sector numbers. A two-way route is listed from its
// lower sector.
std::vector<TradeRoute> FindTradeRoutes(const SectorBook& book);

// The sectors whose records hold a port, in order.
std::vector<long> PortSectors(const SectorBook& book);

}  // namespace dorvane
