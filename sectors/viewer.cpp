/*
 * Asks for a board and a sector, then draws that sector's record and its neighbours' as a coloured
 * terminal screen, again and again until a number out of range is typed. ShowSectorInformation
 * owns the dialogue and the open file; DisplaySector draws one screen from whatever SectorRecords
 * it is handed, so it also works without the dialogue. The heading and commodities place the
 * cursor themselves, and the neighbour rows follow from where it was left. Typed text arrives in
 * the session's MatchedText, which each field reuses.
 */
#include "sectors/viewer.h"

#include <array>

#include "dialogue/field_editor.h"
#include "platform/base/screen_size.h"
#include "platform/base/text.h"
#include "platform/dos/files.h"
#include "terminal/main_loop.h"

namespace dorvane {
namespace {

constexpr char kRuleChar = static_cast<char>(196);

// position and label start with the tail of a control sequence; WriteCommodities puts EscPrefix
// before each.
struct CommodityColumn {
  const char* position;
  const char* label;
  int commodity;
};

const std::array kCommodityColumns = {
    CommodityColumn{"4;1H",
                    "1;35;40m"
                    "Fuel Ore: ",
                    kFuelOre},
    CommodityColumn{"4;26H", "1;35;40mOrganics: ", kOrganics},
    CommodityColumn{"4;52H", "1;35;40mEquipment: ", kEquipment},
};

void WriteHeading(Session& s, const Text& viewed_sector) {
  const Text& E = s.EscPrefix;
  s.Write("\r\r\n");
  s.Write(E + "1;37;40m");
  s.Write(E + "2J");
  s.Write(s.TitleBar);
  s.Write("\r\n");
  s.Write(E + "2;1H" + E + "1;35;40m" + "Stats for Sector " + E + "1;33;40m" + viewed_sector + E + "1;35;40m" +
          " at last sector download" + "\r\n");
  s.Write(E + "3;1H");
  WriteRule(s);
}

void WriteCommodities(Session& s, const Text& viewed_port) {
  const Text& E = s.EscPrefix;
  for (const CommodityColumn& column : kCommodityColumns) {
    s.Write(E + column.position + E + column.label + E + "1;37;40m" +
            DirectionLetter(DirectionChar(viewed_port, column.commodity)) + E + "0;37;40m " +
            AmountText(viewed_port, column.commodity) + " (" + PercentageText(viewed_port, column.commodity) + ")");
  }
  s.Write(E + "1;30;40m" + E + "5;1H" + repeat_char(kColumns, kRuleChar));
  // The neighbour rows carry no cursor positions of their own, so they depend on starting here.
  s.Write(E + "6;1H");
}

void WritePairLabels(Session& s, const Text& viewed_port, const Text& neighbour_port) {
  for (const CommodityPair& pair : CommodityPairs()) {
    const char* colour = TradesPair(viewed_port, neighbour_port, pair) ? "1;32;40m" : "1;30;40m";
    s.Write(s.EscPrefix + colour + pair.label);
  }
  s.Write("\r\r\n");
}

void WriteWarpsRow(Session& s, const Text& neighbour_warps, const Text& viewed_sector) {
  const Text& E = s.EscPrefix;
  Text viewed = ltrim(rtrim(viewed_sector));
  s.Write(E + "0;35;40mWarps Lead To : ");
  for (int k = 1; k <= kWarpSlots; ++k) {
    // A slot is four characters wide, so both sides are trimmed; otherwise a short number would
    // not match and the way back to the viewed sector would not be highlighted.
    Text slot = ltrim(rtrim(WarpSlot(neighbour_warps, k)));
    // A zero ends the row with the notice even after real warps: slots 12, 40, 0 show both numbers
    // and then the text. A blank slot ends it silently.
    if (slot == "0") {
      s.Write(E + "0;37;40mUnvisited or Blocked by fighters.");
      break;
    }
    if (slot.empty()) break;
    s.Write(E + (slot == viewed ? "1;32;40m" : "0;32;40m") + slot + " ");
  }
  s.Write("\r\r\n");
  WriteRule(s);
}

// Stops at the first slot that reads as 0, so warps stored behind it are not shown. A full block
// takes three rows (pairs, warps, rule), and six blocks from row 6 end on row 23, just above the
// prompt.
void WriteNeighbours(Session& s, SectorRecords& records, const Text& viewed_port, const Text& viewed_warps,
                     const Text& viewed_sector) {
  const Text& E = s.EscPrefix;
  for (int k = 1; k <= kWarpSlots; ++k) {
    Text neighbour = WarpSlot(viewed_warps, k);
    Single number = number_of(neighbour);
    if (number == 0) return;
    s.Write(E + "1;35;40m  Sector " + E + "1;33;40m" + neighbour + E + "1;35;40m : ");
    SectorRecord record = records.get(number);
    // The viewed port is tested first: without its information no pair can be judged, so every
    // neighbour gets dashes and its warps row.
    if (HasNoPortInformation(viewed_port)) {
      s.Write(E + "1;30;40m- - - - - -\r\n");
    } else if (HasNoPortInformation(record.PortField)) {
      if (IsNeverVisited(record.WarpField)) {
        s.Write(E + "0;37;40mNever Visited\r\n");
        continue;
      }
      s.Write(E + "1;30;40m- - - - - -\r\n");
    } else {
      WritePairLabels(s, viewed_port, record.PortField);
    }
    WriteWarpsRow(s, record.WarpField, viewed_sector);
  }
}

}  // namespace

void WriteRule(Session& s) { s.Write(s.EscPrefix + "1;30;40m" + repeat_char(kColumns, kRuleChar)); }

const std::array<CommodityPair, 3>& CommodityPairs() {
  static const std::array<CommodityPair, 3> pairs = {
      CommodityPair{"Fuel Ore/Organics ", kFuelOre, kOrganics},
      CommodityPair{"Fuel Ore/Equipment ", kFuelOre, kEquipment},
      CommodityPair{"Organics/Equipment ", kOrganics, kEquipment},
  };
  return pairs;
}

// With the viewed port shown as B and S, a neighbour with S and B passes; one with S and S fails
// the last test. The middle test rejects a viewed port that trades both goods the same way.
bool TradesPair(const Text& viewed_port, const Text& neighbour_port, const CommodityPair& pair) {
  char v1 = DirectionChar(viewed_port, pair.first), v2 = DirectionChar(viewed_port, pair.second);
  char n1 = DirectionChar(neighbour_port, pair.first), n2 = DirectionChar(neighbour_port, pair.second);
  return v1 != n1 && v1 != v2 && v2 != n2;
}

bool IsSectorInRange(const Text& typed) {
  Single n = number_of(typed);
  return n >= kFirstSector && n <= kLastSector;
}

void WriteSectorPrompt(Session& s) {
  s.Write(s.EscPrefix + "0;37;40m" + s.EscPrefix + "24;1H" + "Sector number(0 to quit):");
}

void DisplaySector(Session& s, SectorRecords& records, const Text& viewed_sector) {
  SectorRecord record = records.get(number_of(viewed_sector));
  if (HasNoInformation(record)) {
    // The screen is not cleared on this path. The blanks stretch the line to 63 columns, enough to
    // cover an earlier heading, which takes 45 with a four-digit sector.
    s.Write(s.EscPrefix + "2;1H" + s.EscPrefix + "0;37;40mNO INFORMATION AVAILABLE." + repeat_char(38, ' ') + "\r\n");
    return;
  }
  // The neighbours' reads replace the record; the viewed sector's fields must survive them.
  const Text viewed_port = record.PortField;
  const Text viewed_warps = record.WarpField;
  WriteHeading(s, viewed_sector);
  WriteCommodities(s, viewed_port);
  WriteNeighbours(s, records, viewed_port, viewed_warps, viewed_sector);
}

void ShowSectorInformation(Session& s) {
  const Text& E = s.EscPrefix;
  Text name = BoardNamePrompt(s, true);
  s.Write(E + "3;40H" + E + "1;37;44mSector for information:");
  EditField(s, 3, 64, 4);
  Text viewed_sector = s.MatchedText;
  if (!IsSectorInRange(viewed_sector)) {
    s.Write("\r\r\n" + E + "1;37;40m" + "\r\n");
    // The code below relies on this call not returning, as there is no else; the same holds for
    // ResumeMainLoop.
    ShowMainScreen(s);
  }
  Text path = SectorFilePath(s, name);
  s.FilesInUse[3] = path;
  std::string on_disk = existing_file(path);
  if (on_disk.empty()) {
    ShowMissingFileMessage(s);
    ResumeMainLoop(s);
  }
  SectorFile file(s, on_disk);
  for (;;) {
    DisplaySector(s, file, viewed_sector);
    WriteSectorPrompt(s);
    EditField(s, 24, 27, 4);
    if (!IsSectorInRange(s.MatchedText)) {
      // Closed here rather than left to the destructor, which swallows exceptions, so that a
      // failing close is still reported. The destructor's own close then finds nothing to do.
      file.close();
      ShowMainScreen(s);
    }
    viewed_sector = ltrim(rtrim(s.MatchedText));
  }
}

}  // namespace dorvane
