// The sector record's layout and the readings of its fields.
#include "sectors/sector_record.h"

#include <algorithm>

namespace dorvane {
namespace {
// Positions of commodity c inside PortField.
long DirectionPosition(int c) { return 12L * (c - 1) + 6; }
// Each commodity takes twelve characters: for c = 2 the direction is at 18, the amount at 20 to
// 23, the percentage at 25 to 28.
long AmountPosition(int c) { return 12L * (c - 1) + 8; }
long PercentagePosition(int c) { return 12L * (c - 1) + 13; }

Text FitField(std::string_view text, int width) {
  Text t(text.substr(0, static_cast<size_t>(width)));
  t.resize(static_cast<size_t>(width), ' ');
  return t;
}

// substr throws when it starts past the end, so a field the bytes do not reach becomes an empty
// view, which FitField pads.
Text FieldOf(std::string_view bytes, int offset, int width) {
  return FitField(offset < static_cast<int>(bytes.size()) ? bytes.substr(static_cast<size_t>(offset)) : "", width);
}
}  // namespace

SectorRecord BlankSectorRecord() {
  return {Text(kHeadWidth, ' '), Text(kWarpWidth, ' '), Text(kPortWidth, ' '), Text(kNoteWidth, ' ')};
}

Text RecordBytes(const SectorRecord& record) {
  return FitField(record.HeadField, kHeadWidth) + FitField(record.WarpField, kWarpWidth) +
         FitField(record.PortField, kPortWidth) + FitField(record.NoteField, kNoteWidth);
}

SectorRecord RecordFromBytes(std::string_view bytes) {
  return {FieldOf(bytes, kHeadOffset, kHeadWidth), FieldOf(bytes, kWarpOffset, kWarpWidth),
          FieldOf(bytes, kPortOffset, kPortWidth), FieldOf(bytes, kNoteOffset, kNoteWidth)};
}

long RecordNumberOf(Extended n, long records) {
  // Testing before the cast leaves it only whole numbers from 1 to records. With 500 records, 0,
  // 2.5 and 501 all give 0.
  if (n < 1 || n > records || n != floor(n)) return 0;
  return static_cast<long>(n);
}

// Slots start five positions apart: slot 1 is 6 to 9, slot 6 is 31 to 34, and slot 7, for
// KnownWarpsOf, 36 to 39.
Text WarpSlot(const Text& WarpField, int k) { return mid(WarpField, 5L * k + 1, 4); }

bool HasNoInformation(const SectorRecord& record) { return number_of(mid(record.WarpField, 5)) == 0; }

bool HasNoPortInformation(const Text& PortField) { return mid(PortField, 6, 1) == "0"; }

bool IsNeverVisited(const Text& WarpField) { return mid(WarpField, 6, 1) == "0"; }

char DirectionChar(const Text& PortField, int c) {
  Text d = mid(PortField, DirectionPosition(c), 1);
  return d.empty() ? ' ' : d[0];  // a short field reads as blank-padded
}

Text DirectionLetter(char direction) { return direction == ' ' ? "B" : "S"; }

Text AmountText(const Text& PortField, int c) { return mid(PortField, AmountPosition(c), 4); }

Text PercentageText(const Text& PortField, int c) { return mid(PortField, PercentagePosition(c), 4); }

std::vector<int> KnownWarpsOf(const SectorRecord& record) {
  std::vector<int> warps;
  for (int k = 1; k <= kKnownWarpSlots; ++k) {
    Text slot = ltrim(rtrim(WarpSlot(record.WarpField, k)));
    // A blank among slots 1 to 6 ends the list, slot 7 included. A zero does not: it only fails
    // the range test below, so warps behind it are still read.
    if (slot.empty() && k <= kWarpSlots) break;
    // At most four digits reach stoi, so it can neither throw nor overflow.
    if (slot.empty() || !std::all_of(slot.begin(), slot.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    int n = std::stoi(slot);
    if (n >= kFirstSector && n <= kLastSector) warps.push_back(n);
  }
  std::sort(warps.begin(), warps.end());
  // unique drops only adjacent equals, so the sort must come first.
  warps.erase(std::unique(warps.begin(), warps.end()), warps.end());
  return warps;
}

bool IsHeldByFighters(const SectorRecord& record) { return left(record.HeadField, 1) == Text(1, kFightersMark); }

Text BustDateOf(const SectorRecord& record) {
  Text date = left(record.NoteField, kDateWidth);
  if (date.size() != static_cast<size_t>(kDateWidth)) return "";
  for (size_t i = 0; i < date.size(); ++i) {
    bool hyphen_place = i == 2 || i == 5;
    bool digit = date[i] >= '0' && date[i] <= '9';
    // Only the shape counts: hyphens at indexes 2 and 5, digits elsewhere. A blank note gives an
    // empty text.
    if (hyphen_place ? date[i] != '-' : !digit) return "";
  }
  return date;
}

}  // namespace dorvane
