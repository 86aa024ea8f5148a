/*
 * Compares two readings of a sector file and words what was gained as lines for the user.
 * RecordsOfBytes cuts a file's bytes into records indexed by sector number, and ChangesBetween
 * walks two such vectors in ascending order. Within a sector the warps come first, then the port,
 * then the bust. Losses give no line: a sector without information now is skipped, and a warp,
 * port or bust date that has gone is passed over.
 */
#include "sectors/sector_changes.h"

#include <algorithm>

#include "sectors/sector_courses.h"

namespace dorvane {
namespace {

// The blank record is static because a reference to it is returned; it stands in for entries past
// the end of a shorter vector.
const SectorRecord& RecordIn(const std::vector<SectorRecord>& records, int n) {
  static const SectorRecord blank = BlankSectorRecord();
  return static_cast<size_t>(n) < records.size() ? records[static_cast<size_t>(n)] : blank;
}

bool HasPort(const SectorRecord& r) {
  return !HasNoInformation(r) && !HasNoPortInformation(r.PortField) && r.PortField.find_first_not_of(' ') != Text::npos;
}

Text ClassText(const Text& port) { return std::to_string(PortClass(port)) + " (" + PortPattern(port) + ")"; }

const char* const kCommodityNames[] = {"", "Fuel Ore", "Organics", "Equipment"};

// "2450 81%": a commodity's amount and percentage.
Text Trading(const Text& port, int c) {
  return ltrim(rtrim(AmountText(port, c))) + " " + ltrim(rtrim(PercentageText(port, c)));
}

Text WarpList(const std::vector<int>& warps) {
  Text t;
  for (int w : warps) t += (t.empty() ? "" : " ") + std::to_string(w);
  return t.empty() ? "none" : t;
}

}  // namespace

std::vector<SectorRecord> RecordsOfBytes(std::string_view bytes) {
  // One slot more than there are sectors, so that the sector number is the index; slot 0 stays
  // blank.
  std::vector<SectorRecord> records(kLastSector + 1, BlankSectorRecord());
  for (int n = kFirstSector; n <= kLastSector; ++n) {
    // Sector 1 starts at byte 0. The first record that does not fit ends the loop, since later
    // ones lie further on.
    size_t at = static_cast<size_t>(n - 1) * kSectorRecordLength;
    if (bytes.size() < at + kSectorRecordLength) break;
    records[static_cast<size_t>(n)] = RecordFromBytes(bytes.substr(at, kSectorRecordLength));
  }
  return records;
}

std::vector<SectorChange> ChangesBetween(const std::vector<SectorRecord>& before,
                                         const std::vector<SectorRecord>& after) {
  std::vector<SectorChange> changes;
  const Text sector = "Sector ";
  for (int n = kFirstSector; n <= kLastSector; ++n) {
    const SectorRecord &was = RecordIn(before, n), &now = RecordIn(after, n);
    const Text name = sector + std::to_string(n);
    if (HasNoInformation(now)) continue;
    std::vector<int> now_warps = KnownWarpsOf(now);
    if (HasNoInformation(was)) {
      changes.push_back({SectorChange::NewSector, n, name + " first known, warps to " + WarpList(now_warps) + "."});
    } else {
      std::vector<int> was_warps = KnownWarpsOf(was);
      // The binary search relies on KnownWarpsOf giving the warps in ascending order.
      for (int w : now_warps)
        if (!std::binary_search(was_warps.begin(), was_warps.end(), w))
          changes.push_back(
              {SectorChange::NewWarp, n, "New warp " + std::to_string(n) + " -> " + std::to_string(w) + "."});
    }
    // Also reached for a sector first known now, which can therefore get both a sector line and a
    // port line.
    if (HasPort(now) && !HasPort(was)) {
      changes.push_back({SectorChange::NewPort, n,
                         "Port in " + std::to_string(n) + " found, class " + ClassText(now.PortField) + "."});
    } else if (HasPort(now)) {
      // Gathers all differences of one port into a single line. If only the ore percentage fell in
      // sector 12, it reads "Port in 12: Fuel Ore 2450 81% -> 2450 79%."
      Text what;
      if (PortClass(was.PortField) != PortClass(now.PortField))
        what = "class " + ClassText(was.PortField) + " -> " + ClassText(now.PortField);
      for (int c = kFuelOre; c <= kEquipment; ++c) {
        Text a = Trading(was.PortField, c), b = Trading(now.PortField, c);
        if (a != b) what += (what.empty() ? "" : ", ") + Text(kCommodityNames[c]) + " " + a + " -> " + b;
      }
      if (!what.empty())
        changes.push_back({SectorChange::PortChanged, n, "Port in " + std::to_string(n) + ": " + what + "."});
    }
    // Dates are compared, not events: a bust with the date already on record adds no line.
    Text bust = BustDateOf(now);
    if (!bust.empty() && bust != BustDateOf(was))
      changes.push_back({SectorChange::NewBust, n, "Bust in " + std::to_string(n) + " on " + bust + "."});
  }
  return changes;
}

}  // namespace dorvane
