// Reading the fields of a sector record.
#include "platform/base/text.h"
#include "sectors/sector_file.h"
#include "startup/config_lines.h"

namespace dorvane {
namespace {
// Positions of commodity c inside PortField.
long DirectionPosition(int c) { return 12L * (c - 1) + 6; }
long AmountPosition(int c) { return 12L * (c - 1) + 8; }
long PercentagePosition(int c) { return 12L * (c - 1) + 13; }
}  // namespace

Text WarpSlot(const Text& WarpField, int k) { return mid(WarpField, 5L * k + 1, 4); }

bool HasNoInformation(const SectorRecord& record) { return number_of(mid(record.WarpField, 5)) == 0; }

bool HasNoPortInformation(const Text& PortField) { return mid(PortField, 6, 1) == "0"; }

char DirectionChar(const Text& PortField, int c) {
  Text d = mid(PortField, DirectionPosition(c), 1);
  return d.empty() ? ' ' : d[0];  // a short field reads as blank-padded
}

Text DirectionLetter(char direction) { return direction == ' ' ? "B" : "S"; }

Text AmountText(const Text& PortField, int c) { return mid(PortField, AmountPosition(c), 4); }

Text PercentageText(const Text& PortField, int c) { return mid(PortField, PercentagePosition(c), 4); }

Text SectorFilePath(Session& s, const Text& name) { return s.ConfigText(config_line::kDataPath) + name + ".ZAX"; }

Text CaptureFilePath(Session& s, const Text& name) { return s.ConfigText(config_line::kDataPath) + name + ".TMP"; }

}  // namespace dorvane
