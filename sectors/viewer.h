#pragma once
// F5: what the sector file knows about a sector and its neighbours.
#include <array>

#include "sectors/sector_file.h"
#include "startup/shared/session.h"

namespace dorvane {

// The F5 entry: board name, first sector, then displays until a number
// outside 1 to 1000 ends it (main screen), or the main loop resumes.
[[noreturn]] void ShowSectorInformation(Session& s);

// One display of the viewed sector (rows 1 to 23), its records read from
// `records`. zaxinfo shows a sector through this too.
void DisplaySector(Session& s, SectorRecords& records, const Text& viewed_sector);
// A grey rule the screen's width from the cursor, below the display's
// heading and zaxinfo's alike.
void WriteRule(Session& s);
// The row-24 prompt for the next sector; its field is the caller's.
void WriteSectorPrompt(Session& s);
// The typed text reads as a number from 1 to 1000.
bool IsSectorInRange(const Text& typed);

// The three commodity pairs, in the order the display labels them.
struct CommodityPair {
  const char* label;  // "Fuel Ore/Organics " ...
  int first, second;
};
const std::array<CommodityPair, 3>& CommodityPairs();
// A pair's label is green: the two ports trade its two commodities in
// opposite directions.
bool TradesPair(const Text& viewed_port, const Text& neighbour_port, const CommodityPair& pair);

}  // namespace dorvane
