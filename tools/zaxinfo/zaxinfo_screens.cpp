#include "tools/zaxinfo/zaxinfo_screens.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "dialogue/field_editor.h"
#include "platform/base/extended_keys.h"
#include "terminal/key_wait.h"
#include "platform/base/run_time_error.h"
#include "tools/zaxinfo/zaxinfo_routes.h"
#include "tools/zaxset/zaxset_host.h"

namespace dorvane {
namespace {

constexpr char kRuleChar = static_cast<char>(196);
constexpr int kMenuBarRow = 9, kNoticeRow = 11, kPromptRow = 24;
constexpr int kFirstListRow = 5, kListRows = 18, kPagerBarRow = 23;

const Text kEsc = "\x1b", kPgUp = ExtendedKey(scan::kPgUp), kPgDn = ExtendedKey(scan::kPgDn), kUp = ExtendedKey(scan::kUp),
           kDown = ExtendedKey(scan::kDown);

Text RightAligned(const Text& text, size_t width) {
  return text.size() >= width ? text : repeat_char(static_cast<long>(width - text.size()), ' ') + text;
}

void WriteRule(Session& s) { s.Write(s.EscPrefix + "1;30;40m" + repeat_char(80, kRuleChar)); }

void ClearWithTitle(Session& s) { s.Write(s.EscPrefix + "0;37;40m" + s.EscPrefix + "2J" + At(s, 1, 1) + s.TitleBar); }

// ---- The sector display, in the viewer's look ----

struct CommodityColumn {
  const char* position;
  const char* label;
  int commodity;
};
const std::array kCommodityColumns = {
    CommodityColumn{"4;1H", "1;35;40mFuel Ore: ", kFuelOre},
    CommodityColumn{"4;26H", "1;35;40mOrganics: ", kOrganics},
    CommodityColumn{"4;52H", "1;35;40mEquipment: ", kEquipment},
};

void WriteCommodities(Session& s, const Text& port) {
  const Text& E = s.EscPrefix;
  for (const CommodityColumn& c : kCommodityColumns)
    s.Write(E + c.position + E + c.label + E + "1;37;40m" + DirectionLetter(DirectionChar(port, c.commodity)) + E +
            "0;37;40m " + AmountText(port, c.commodity) + " (" + PercentageText(port, c.commodity) + ")");
}

void WritePairLabels(Session& s, const Text& viewed_port, const Text& neighbour_port) {
  for (const CommodityPair& pair : CommodityPairs())
    s.Write(s.EscPrefix + (TradesPair(viewed_port, neighbour_port, pair) ? "1;32;40m" : "1;30;40m") + pair.label);
  s.Write("\r\r\n");
}

void WriteWarpsRow(Session& s, const SectorRecord& neighbour, long viewed) {
  const Text& E = s.EscPrefix;
  s.Write(E + "0;35;40mWarps Lead To : ");
  for (int k = 1; k <= kWarpSlots; ++k) {
    Text slot = ltrim(rtrim(WarpSlot(neighbour.WarpField, k)));
    if (slot == "0") {
      s.Write(E + "0;37;40mUnvisited or Blocked by fighters.");
      break;
    }
    if (slot.empty()) break;
    s.Write(E + (slot == std::to_string(viewed) ? "1;32;40m" : "0;32;40m") + slot + " ");
  }
  s.Write("\r\r\n");
  WriteRule(s);
}

void WriteNeighbours(Session& s, const SectorBook& book, long viewed) {
  const Text& E = s.EscPrefix;
  const Text& viewed_port = book[viewed].PortField;
  const Text& viewed_warps = book[viewed].WarpField;
  for (int k = 1; k <= kWarpSlots; ++k) {
    Text neighbour_text = WarpSlot(viewed_warps, k);
    Single number = number_of(neighbour_text);
    if (number == 0) return;
    s.Write(E + "1;35;40m  Sector " + E + "1;33;40m" + neighbour_text + E + "1;35;40m : ");
    const SectorRecord& neighbour = book[static_cast<long>(number)];
    if (HasNoInformation(neighbour)) {
      // One row, as the viewer gives a neighbour never visited.
      bool never_visited = mid(neighbour.WarpField, 6, 1) == "0";
      s.Write(E + "0;37;40m" + (never_visited ? "Never Visited" : "No information") + "\r\n");
      continue;
    }
    if (HasNoPortInformation(viewed_port) || HasNoPortInformation(neighbour.PortField))
      s.Write(E + "1;30;40m- - - - - -\r\n");
    else
      WritePairLabels(s, viewed_port, neighbour.PortField);
    WriteWarpsRow(s, neighbour, viewed);
  }
}

// ---- Paged lists ----

struct ListLine {
  Text text;
  bool marked = false;  // a bust was recorded: shown in red
};

void ShowPages(Session& s, const Text& heading, const Text& column_heads, const std::vector<ListLine>& lines) {
  const Text& E = s.EscPrefix;
  size_t pages = std::max<size_t>(1, (lines.size() + kListRows - 1) / kListRows), page = 0;
  for (;;) {
    ClearWithTitle(s);
    s.Write(At(s, 2, 1) + E + "1;35;40m" + Fit(heading, 79));
    s.Write(At(s, 3, 1));
    WriteRule(s);
    s.Write(At(s, 4, 1) + E + "1;33;40m" + Fit(column_heads, 79));
    if (lines.empty()) s.Write(At(s, kFirstListRow, 1) + E + "0;37;40m" + "  None.");
    for (size_t i = 0; i < kListRows && page * kListRows + i < lines.size(); ++i) {
      const ListLine& line = lines[page * kListRows + i];
      s.Write(At(s, kFirstListRow + static_cast<int>(i), 1) + E + (line.marked ? "1;31;40m" : "0;37;40m") +
              Fit(line.text, 79));
    }
    s.Write(At(s, kPagerBarRow, 1) + BlueBar(s) + At(s, kPagerBarRow, 3) + E + "1;37;44m" + "Page " +
            std::to_string(page + 1) + " of " + std::to_string(pages) +
            "    PgDn/Enter: next    PgUp: back    Esc: menu");
    for (;;) {
      Text key = WaitForKey(s);
      if (key == kEsc) return;
      if ((key == kPgDn || key == kDown || key == "\r" || key == " ") && page + 1 < pages) {
        ++page;
        break;
      }
      if ((key == kPgUp || key == kUp) && page > 0) {
        --page;
        break;
      }
    }
  }
}

Text BustColumn(const SectorRecord& record) { return Fit(BustDateOf(record), 10); }

std::vector<ListLine> PortLines(const SectorBook& book) {
  std::vector<ListLine> lines;
  for (long n : PortSectors(book)) {
    const SectorRecord& r = book[n];
    Text text = RightAligned(std::to_string(n), 6) + "   ";
    for (int c = kFuelOre; c <= kEquipment; ++c)
      text += DirectionLetter(DirectionChar(r.PortField, c)) + " " + AmountText(r.PortField, c) + " (" +
              PercentageText(r.PortField, c) + ")    ";
    lines.push_back({text + BustColumn(r), !BustDateOf(r).empty()});
  }
  return lines;
}

std::vector<ListLine> RouteLines(const SectorBook& book, const std::vector<TradeRoute>& routes) {
  std::vector<ListLine> lines;
  for (const TradeRoute& r : routes) {
    Text text = RightAligned(std::to_string(r.from), 6) + (r.both_ways ? "  <=>  " : "  -->  ") +
                Fit(std::to_string(r.to), 6) + Fit(r.pair->label, 20) + RightAligned(std::to_string(r.amount), 6) +
                "    " + BustColumn(book[r.from]) + "   " + BustColumn(book[r.to]);
    lines.push_back({text, !BustDateOf(book[r.from]).empty() || !BustDateOf(book[r.to]).empty()});
  }
  return lines;
}

// ---- The menu ----

struct Browser {
  Text path;
  SectorBook book;
  std::vector<TradeRoute> routes;
  size_t ports = 0, known = 0;
  Text notice, leave_text;
};

void DrawMenu(Session& s, const Browser& b) {
  const Text& E = s.EscPrefix;
  ClearWithTitle(s);
  s.Write(At(s, 2, 1) + TopEdge(s));
  s.Write(At(s, 3, 1) + PanelHeading(s, "Sector  Information"));
  Text shown_path = b.path.size() > 66 ? "..." + right(b.path, 63) : b.path;
  s.Write(At(s, 4, 1) + Framed(s, E + "0;30;47m" + Fit("  File: " + shown_path, 76)));
  s.Write(At(s, 5, 1) +
          Framed(s, E + "0;30;47m" +
                        Fit("  " + std::to_string(b.known) + " sectors known, " + std::to_string(b.ports) + " ports, " +
                                std::to_string(b.routes.size()) + " pair-port trade routes",
                            76)));
  s.Write(At(s, 6, 1) + PanelRule(s));
  s.Write(At(s, 7, 1) +
          Framed(s, E + "0;30;47m" +
                        Fit("     [1] - Look up a sector       [2] - Every port       [3] - Trade routes", 76)));
  s.Write(At(s, 8, 1) + BottomEdge(s));
  s.Write(At(s, kMenuBarRow, 1) + BlueBar(s) + At(s, kMenuBarRow, 3) + E + "1;37;44m" + "Press 1, 2 or 3.   " +
          b.leave_text);
  if (!b.notice.empty()) s.Write(At(s, kNoticeRow, 1) + E + "1;33;40m" + Fit(b.notice, 79));
}

bool IsSectorNumber(Single n) { return n >= kFirstSector && n <= kLastSector && n == floor(n); }

void LookUpSectors(Session& s, const Browser& b) {
  const Text& E = s.EscPrefix;
  s.Write(At(s, kMenuBarRow, 1) + BlueBar(s) + At(s, kMenuBarRow, 3) + E + "1;37;44mSector for information:");
  EditField(s, kMenuBarRow, 27, 4);
  s.PendingKey.clear();
  for (Single n = number_of(s.MatchedText); IsSectorNumber(n); n = number_of(s.MatchedText)) {
    DrawSector(s, b.book, static_cast<long>(n));
    s.Write(E + "0;37;40m" + At(s, kPromptRow, 1) + "Sector number(0 to quit):");
    EditField(s, kPromptRow, 27, 4);
    s.PendingKey.clear();
  }
}

void ShowMessage(Session& s, const Text& message) {
  ClearWithTitle(s);
  s.Write(At(s, 3, 1) + s.EscPrefix + "1;31;40m" + Fit(message, 79));
  s.Write(At(s, 5, 1) + s.EscPrefix + "0;37;40m" + "Nothing was read. Press any key.");
  WaitForKey(s);
}

bool IsFile(const Text& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void DrawSector(Session& s, const SectorBook& book, long n) {
  const Text& E = s.EscPrefix;
  ClearWithTitle(s);
  const SectorRecord& viewed = book[n];
  if (HasNoInformation(viewed)) {
    s.Write(At(s, 2, 1) + E + "0;37;40mNO INFORMATION AVAILABLE." + " (sector " + std::to_string(n) + ")");
    return;
  }
  s.Write(At(s, 2, 1) + E + "1;35;40m" + "Stats for Sector " + E + "1;33;40m" + std::to_string(n) + E + "1;35;40m" +
          " at last sector download");
  if (Text date = BustDateOf(viewed); !date.empty()) s.Write(E + "1;31;40m" + "   busted " + date);
  s.Write(At(s, 3, 1));
  WriteRule(s);
  WriteCommodities(s, viewed.PortField);
  s.Write(At(s, 5, 1));
  WriteRule(s);
  s.Write(At(s, 6, 1));
  WriteNeighbours(s, book, n);
}

void BrowseSectorFile(Session& s, const Text& path, const Text& leave_text) {
  if (!IsFile(path)) return ShowMessage(s, "File " + path + " was not found.");
  Browser b;
  b.path = path;
  b.leave_text = leave_text;
  try {
    b.book = ReadSectorBook(s, path);
  } catch (const RunTimeError& e) {
    return ShowMessage(s, "Cannot read " + path + " (error " + std::to_string(e.number()) + ").");
  }
  b.routes = FindTradeRoutes(b.book);
  b.ports = PortSectors(b.book).size();
  for (long n = kFirstSector; n <= kLastSector; ++n) b.known += !HasNoInformation(b.book[n]);
  b.notice = BookNotice(b.book);

  const Text name = path.substr(path.rfind('/') + 1);
  for (;;) {
    DrawMenu(s, b);
    Text key = WaitForKey(s);
    if (key == kEsc) return;
    if (key == "1") LookUpSectors(s, b);
    if (key == "2")
      ShowPages(s, "Ports in " + name + ": " + std::to_string(b.ports) + " (red: a bust was recorded)",
                "Sector   Fuel Ore         Organics         Equipment        Last bust", PortLines(b.book));
    if (key == "3")
      ShowPages(s,
                "Trade routes in " + name + ": " + std::to_string(b.routes.size()) +
                    " (amount: the least the two ports trade)",
                "  From       To    Trades              Amount    Bust from    Bust to", RouteLines(b.book, b.routes));
  }
}

}  // namespace dorvane
