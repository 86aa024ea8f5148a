/*
 * Runs the interactive browser over one sector file. The file is loaded once into a Browser, from
 * which the routes, the chart and the counts are worked out; then a loop draws the menu, waits for
 * a key and hands the Browser to the chosen screen. Lists and courses become ListLines that
 * ShowPages displays until Esc. A choice that ends without a screen of its own leaves its words in
 * the Browser's message, which the next drawing of the menu shows. The comparison with the earlier
 * download is the exception: it reads both files anew.
 */
#include "tools/zaxinfo/zaxinfo_screens.h"

#include <algorithm>
#include <functional>

#include "dialogue/field_editor.h"
#include "platform/base/extended_keys.h"
#include "sectors/viewer.h"
#include "terminal/key_wait.h"
#include "tools/zaxinfo/zaxinfo_courses.h"
#include "tools/zaxinfo/zaxinfo_map.h"
#include "tools/zaxinfo/zaxinfo_routes.h"
#include "tools/zaxinfo/zaxinfo_script.h"
#include "tools/zaxset/zaxset_host.h"

namespace dorvane {
namespace {

constexpr int kMenuBarRow = 11, kNoticeRow = 13, kMessageRow = 14, kPromptRow = 24;
// The list fills rows 5 to 22, and 5 + 18 is the pager bar's row 23, so changing one of these
// three means changing another.
constexpr int kFirstListRow = 5, kListRows = 18, kPagerBarRow = 23;

const Text kEsc = "\x1b", kPgUp = ExtendedKey(scan::kPgUp), kPgDn = ExtendedKey(scan::kPgDn),
           kUp = ExtendedKey(scan::kUp), kDown = ExtendedKey(scan::kDown);

// Text already as wide as the column comes back whole. That test also keeps the unsigned
// subtraction below from wrapping round.
Text RightAligned(const Text& text, size_t width) {
  return text.size() >= width ? text : repeat_char(static_cast<long>(width - text.size()), ' ') + text;
}

// text on `rows` rows from `row`, 79 columns each, so a long path still shows whole.
void WriteWrapped(Session& s, int row, int rows, const Text& colour, const Text& text) {
  // Empty text writes nothing, and 79 characters take one row, since the second would start at 79.
  // With two rows, text past 158 characters is dropped.
  for (int i = 0; i < rows && static_cast<size_t>(i) * 79 < text.size(); ++i)
    s.Write(At(s, row + i, 1) + s.EscPrefix + colour + Fit(text.substr(static_cast<size_t>(i) * 79), 79));
}

void ClearWithTitle(Session& s) { s.Write(s.EscPrefix + "0;37;40m" + s.EscPrefix + "2J" + At(s, 1, 1) + s.TitleBar); }

// ---- Paged lists ----

struct ListLine {
  Text text;
  bool marked = false;  // a bust was recorded: shown in red
};

// A key a page offers beside paging, and what it does: a line to show.
struct PageKey {
  Text key, label;  // "M", "M: map"
  // Left empty when the page has no extra key; ShowPages tests this before it shows the label or
  // compares the key.
  std::function<Text()> act;
};

// The outer loop draws a page, and the inner one waits until a key changes something, so a key
// with no effect, such as PgDn on the last page, does not redraw the screen. Only Esc returns.
void ShowPages(Session& s, const Text& heading, const Text& column_heads, const std::vector<ListLine>& lines,
               const PageKey& extra = {}) {
  const Text& E = s.EscPrefix;
  // Rounds up: 19 lines give (19 + 17) / 18 = 2 pages. An empty list would give 0, so the maximum
  // keeps one page to say None on. The page counter itself starts at 0.
  size_t pages = std::max<size_t>(1, (lines.size() + kListRows - 1) / kListRows), page = 0;
  // Kept outside the loop, so the text is still there after paging until the key is pressed again.
  Text said;  // what the extra key did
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
            "    PgDn/Enter: next    PgUp: back    Esc: menu" + (extra.act ? "    " + extra.label : ""));
    WriteWrapped(s, kPromptRow, 2, "1;33;40m", said);
    for (;;) {
      Text key = WaitForKey(s);
      if (key == kEsc) return;
      // The pressed key is put in upper case and the offered one is not, so PageKey's key must be
      // a capital.
      if (extra.act && key.size() == 1 && upper(key) == extra.key) {
        said = extra.act();
        break;
      }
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

// One row for each port sector, with the three commodities side by side. The column heads are a
// fixed string in BrowseSectorFile, so a change of widths here needs one there.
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

// Expects the book the routes were found in, because the bust dates of both ends are looked up
// there. A bust at either end marks the row. The order of the routes is kept.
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
  // Starts as a chart of no records, because the real one can be built only after the book has
  // been loaded.
  SectorChart chart{{}};
  // Also carries the report of a map drawn from the menu.
  Text message;  // what the last choice could not do, shown once under the menu
  std::vector<TradeRoute> routes;
  // Counted once after loading, so that drawing the menu need not go through the sectors again.
  size_t ports = 0, known = 0;
  Text notice, leave_text;
};

void DrawMenu(Session& s, const Browser& b) {
  const Text& E = s.EscPrefix;
  ClearWithTitle(s);
  s.Write(At(s, 2, 1) + TopEdge(s));
  s.Write(At(s, 3, 1) + PanelHeading(s, "Sector  Information"));
  // A path of 67 characters or more keeps its last 63 behind three dots, 66 in all. The end is
  // kept because it holds the file's name, and with the 8 characters of the label it fits the 76
  // columns of the frame.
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
  s.Write(At(s, 8, 1) +
          Framed(s, E + "0;30;47m" + Fit("     [4] - Course to a sector     [5] - Nearest port     [6] - Map", 76)));
  s.Write(At(s, 9, 1) + Framed(s, E + "0;30;47m" + Fit("     [7] - What changed since the download before", 76)));
  s.Write(At(s, 10, 1) + BottomEdge(s));
  s.Write(At(s, kMenuBarRow, 1) + BlueBar(s) + At(s, kMenuBarRow, 3) + E + "1;37;44m" + "Press 1 to 7.   " +
          b.leave_text);
  if (!b.notice.empty()) s.Write(At(s, kNoticeRow, 1) + E + "1;33;40m" + Fit(b.notice, 79));
  WriteWrapped(s, kMessageRow, 4, "1;31;40m", b.message);
}

// A field on the menu's bar after its label; nullopt after Esc.
std::optional<Text> AskOnBar(Session& s, const Text& label, int width) {
  s.Write(At(s, kMenuBarRow, 1) + BlueBar(s) + At(s, kMenuBarRow, 3) + s.EscPrefix + "1;37;44m" + label);
  // The label starts in column 3, so the field begins after it and one blank: an 18-character
  // label puts the field in column 22.
  EditField(s, kMenuBarRow, 4 + static_cast<int>(label.size()), width);
  // Esc has to be noticed before PendingKey is cleared, as it is the only sign that the user gave
  // up rather than finished the field.
  bool escaped = s.PendingKey == kEsc;
  s.PendingKey.clear();  // no main loop here to send it to the game
  if (escaped) return std::nullopt;
  return s.MatchedText;
}

// A sector typed on the bar; a message for the menu when it is none.
std::optional<int> AskSector(Session& s, Browser& b, const Text& label) {
  std::optional<Text> typed = AskOnBar(s, label, 4);
  if (!typed) return std::nullopt;
  std::optional<int> n = SectorFrom(*typed);
  if (!n) b.message = "\"" + ltrim(rtrim(*typed)) + "\" is no sector from 1 to 1000.";
  return n;
}

// One key of `choices` pressed on the bar; nullopt after Esc.
std::optional<char> AskKey(Session& s, const Text& label, const Text& choices) {
  s.Write(At(s, kMenuBarRow, 1) + BlueBar(s) + At(s, kMenuBarRow, 3) + s.EscPrefix + "1;37;44m" + label);
  for (;;) {
    Text key = upper(WaitForKey(s));
    if (key == kEsc) return std::nullopt;
    // Keys are compared in upper case, so letters in `choices` must be capitals. The length test
    // keeps a longer key text from being accepted by its first character.
    if (key.size() == 1 && choices.find(key[0]) != Text::npos) return key[0];
  }
}

// Draws the map into the data path and opens it, or says where it is.
Text DrawAndOpen(const Browser& b, const MapGraph& map, const Text& what) {
  MapFiles files = DrawMap(b.chart, map, MapBase(b.path, what));
  // The viewer is started only when both pictures were drawn, because && stops at an error; the
  // report is then told that nothing was opened.
  return MapReport(files, files.error.empty() && OpenOnDesktop(files.svg));
}

void ShowCourse(Session& s, Browser& b, const Course& c, const Text& heading) {
  // Without a course there are no steps to list, so the heading, which tells the outcome, goes to
  // the menu as its message. Past this point the code relies on c.sectors having a first and a
  // last entry.
  if (c.end != CourseEnd::Found) {
    b.message = heading;
    return;
  }
  std::vector<ListLine> lines;
  for (const CourseLine& line : CourseSteps(b.chart, c)) lines.push_back({line.text, line.marked});
  if (Text warning = CourseWarning(c); !warning.empty()) lines.push_back({warning, true});
  const Text what = std::to_string(c.sectors.front()) + "-TO-" + std::to_string(c.sectors.back());
  // The lambda refers to locals of this function, which is sound because ShowPages finishes before
  // they go. The map is worked out only when M is pressed, and its report appears under the pager
  // bar.
  ShowPages(s, heading, "Step  Sector   Port               (red: fighters or a bust)", lines,
            {"M", "M: map", [&] { return DrawAndOpen(b, CourseMap(b.chart, c, BoardOf(b.path)), what); }});
}

void AskMap(Session& s, Browser& b) {
  std::optional<int> center = AskSector(s, b, "Map around sector:");
  if (!center) return;
  std::optional<Text> typed = AskOnBar(s, "Map around sector " + std::to_string(*center) + ", warps (1 to 9):", 1);
  if (!typed) return;
  // SectorFrom accepts numbers up to 1000, but the field is one character wide, so 9 is the
  // deepest map that can be typed. A wider field would need its own upper limit.
  std::optional<int> depth = SectorFrom(*typed);
  if (!depth) {
    b.message = "\"" + ltrim(rtrim(*typed)) + "\" is no number of warps from 1 to 9.";
    return;
  }
  if (!b.chart[*center].known) {
    b.message = "Sector " + std::to_string(*center) + " is unknown: the file holds nothing about it.";
    return;
  }
  b.message = DrawAndOpen(b, NeighbourhoodMap(b.chart, *center, *depth, BoardOf(b.path)),
                          std::to_string(*center) + "-" + std::to_string(*depth));
}

void ShowChanges(Session& s, Browser& b) {
  Text message;
  std::optional<std::vector<SectorChange>> changes = ChangesSinceLastDownload(s, b.path, message);
  // No result means a file could not be read; a result with a message means there is no earlier
  // download. Both go back to the menu. Two files without differences give an empty list and no
  // message, and the page shows None.
  if (!changes || !message.empty()) {
    b.message = message;
    return;
  }
  std::vector<ListLine> lines;
  for (const SectorChange& c : *changes) lines.push_back({c.text, c.kind == SectorChange::NewBust});
  ShowPages(s, "Since the download before: " + std::to_string(lines.size()) + " changes (red: busts)", "", lines);
}

void AskCourse(Session& s, Browser& b) {
  std::optional<int> from = AskSector(s, b, "Course from sector:");
  if (!from) return;
  std::optional<int> to = AskSector(s, b, "Course from sector " + std::to_string(*from) + " to sector:");
  if (!to) return;
  Course c = FindCourse(b.chart, *from, *to);
  ShowCourse(s, b, c, CourseHeading(c, *from, std::to_string(*to)));
}

void AskNearestPort(Session& s, Browser& b) {
  std::optional<int> from = AskSector(s, b, "Nearest port from sector:");
  if (!from) return;
  std::optional<char> way = AskKey(s, "From " + std::to_string(*from) + ", a port that   B: buys   S: sells", "BS");
  if (!way) return;
  const bool buys = *way == 'B';
  // The label begins as a Text because two plain string literals cannot be joined with +.
  std::optional<char> c =
      AskKey(s, Text(buys ? "Buys" : "Sells") + " which?   1: Fuel Ore   2: Organics   3: Equipment", "123");
  if (!c) return;
  // The digit's character becomes its number, '2' - '0' = 2, and is used directly as the
  // commodity, so the order of choices in the label must match the commodity numbers.
  Course course = NearestPort(b.chart, *from, *c - '0', buys);
  ShowCourse(s, b, course, NearestHeading(course, *from, *c - '0', buys));
}

// Sectors shown as F5 shows them, until a number outside 1 to 1000.
void LookUpSectors(Session& s, Browser& b) {
  const Text& E = s.EscPrefix;
  // The first number is typed on the menu's bar, and later ones on row 24 below the sector shown.
  // The label's 23 characters put the field in column 27, by the same sum as in AskOnBar.
  s.Write(At(s, kMenuBarRow, 1) + BlueBar(s) + At(s, kMenuBarRow, 3) + E + "1;37;44mSector for information:");
  EditField(s, kMenuBarRow, 27, 4);
  s.PendingKey.clear();  // no main loop here to send it to the game
  while (IsSectorInRange(s.MatchedText)) {
    // The range was checked on the text as typed; the blanks around it are taken off only for the
    // display.
    DisplaySector(s, b.book, ltrim(rtrim(s.MatchedText)));
    WriteSectorPrompt(s);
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

}  // namespace

void BrowseSectorFile(Session& s, const Text& path, const Text& leave_text) {
  Browser b;
  b.path = path;
  b.leave_text = leave_text;
  Text message, notice;
  std::optional<SectorBook> book = LoadBook(s, path, message, notice);
  if (!book) return ShowMessage(s, message);
  // The book is moved, so everything below must read b.book and no longer *book. Routes, chart and
  // counts all depend on this line coming first.
  b.book = std::move(*book);
  b.routes = FindTradeRoutes(b.book);
  b.chart = SectorChart(b.book.records);
  b.ports = PortSectors(b.book).size();
  for (long n = kFirstSector; n <= kLastSector; ++n) b.known += !HasNoInformation(b.book[n]);
  b.notice = notice;

  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare file name is taken whole.
  const Text name = path.substr(path.rfind('/') + 1);
  for (;;) {
    DrawMenu(s, b);
    // Cleared after the drawing and before the choice runs, so an old message is shown once and a
    // new one survives until the next drawing.
    b.message.clear();
    Text key = WaitForKey(s);
    if (key == kEsc) return;
    if (key == "1") LookUpSectors(s, b);
    if (key == "4") AskCourse(s, b);
    if (key == "5") AskNearestPort(s, b);
    if (key == "6") AskMap(s, b);
    if (key == "7") ShowChanges(s, b);
    // The rows are built afresh from the loaded book at each visit. Keys other than the seven
    // digits and Esc just draw the menu again.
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
