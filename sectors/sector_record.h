#pragma once
// One record of the sector file: its fields, where they lie in the 147
// bytes, and how every reader takes them. dorvane, zaxcon and zaxinfo all
// go through this, so the file has one layout.
#include <array>
#include <string_view>
#include <vector>

#include "platform/base/number.h"
#include "platform/base/text.h"

namespace dorvane {

struct SectorRecord {
  Text HeadField, WarpField, PortField, NoteField;
};

constexpr int kSectorRecordLength = 147;
constexpr int kHeadWidth = 2, kWarpWidth = 40, kPortWidth = 45, kNoteWidth = 60;
// Byte offsets inside the record, from 0.
constexpr int kHeadOffset = 0, kWarpOffset = kHeadOffset + kHeadWidth, kPortOffset = kWarpOffset + kWarpWidth,
              kNoteOffset = kPortOffset + kPortWidth;
static_assert(kNoteOffset + kNoteWidth == kSectorRecordLength);
// The fields' widths in record order, as a record file is opened with.
constexpr std::array<long, 4> kSectorFieldWidths = {kHeadWidth, kWarpWidth, kPortWidth, kNoteWidth};

constexpr int kFirstSector = 1, kLastSector = 1000;
constexpr int kWarpSlots = 6;
// Behind the first zero slot the compiler names the warps into sectors that
// fighters hold, which no display reads; a seventh slot lies in positions 36 to 39.
constexpr int kKnownWarpSlots = 7;
// HeadField's first character when fighters were seen in the sector.
constexpr char kFightersMark = 'F';
constexpr int kDateWidth = 10;

// Commodities as the port data numbers them.
enum Commodity { kFuelOre = 1, kOrganics = 2, kEquipment = 3 };

// Every field blank: a record without information.
SectorRecord BlankSectorRecord();
// The 147 bytes of a record, each field cut or padded with blanks to its width.
Text RecordBytes(const SectorRecord& record);
// The fields of a record's bytes; bytes missing at the end read as blanks.
SectorRecord RecordFromBytes(std::string_view bytes);
// The record that n names in a file of `records` whole records, or 0 when
// it names none (below 1, not whole, beyond the end).
long RecordNumberOf(Extended n, long records);

// Where a display reads its records: the open sector file, or a copy of it.
class SectorRecords {
 public:
  // Record n; blank fields when n names no record.
  virtual SectorRecord get(Extended n) = 0;

 protected:
  ~SectorRecords() = default;
};

// Warp slot k (1 to 6) of a WarpField: its four stored characters.
Text WarpSlot(const Text& WarpField, int k);
// WarpField positions 5 to 40 read as a number are 0: the file knows nothing.
bool HasNoInformation(const SectorRecord& record);
// PortField position 6 holds "0": no port information.
bool HasNoPortInformation(const Text& PortField);
// WarpField position 6, the first character of slot 1, holds "0".
bool IsNeverVisited(const Text& WarpField);
// The direction character of commodity c, and the letter it is shown as.
char DirectionChar(const Text& PortField, int c);
Text DirectionLetter(char direction);  // a blank "B", anything else "S"
Text AmountText(const Text& PortField, int c);
Text PercentageText(const Text& PortField, int c);

// Every sector the record's warps lead to, open or held by fighters: the
// numbers 1 to 1000 of slots 1 to 7, zeros skipped, ascending, once each.
std::vector<int> KnownWarpsOf(const SectorRecord& record);
// The compiler saw fighters in the sector.
bool IsHeldByFighters(const SectorRecord& record);
// NoteField's first ten characters when they hold a bust date (MM-DD-YYYY).
Text BustDateOf(const SectorRecord& record);

}  // namespace dorvane
