/*
 * Carries out drawing, cursor moves, erases and scrolls on a VirtualDisplay in place. Rows are
 * reached through a ring, so scrolling the whole screen turns the ring, while inserting or
 * deleting rows copies cells. Blanks take the current colours, except in Clear, which is given its
 * own. Changes bump the generation, by which a screen knows to draw again.
 */
#include "platform/console/display.h"

#include <algorithm>

#include "platform/console/screen_history.h"

namespace dorvane {

std::string VirtualDisplay::row_text(int r) const {
  std::string out;
  out.reserve(kColumns);
  for (const Cell& cell : row_cells(r)) out += static_cast<char>(cell.ch);
  return out;
}

std::array<VirtualDisplay::Row, kRows> VirtualDisplay::screen() const {
  std::array<Row, kRows> rows;
  for (int r = 1; r <= kRows; ++r) rows[r - 1] = row_cells(r);
  return rows;
}

namespace display {

void Draw(VirtualDisplay& d, std::string_view bytes) {
  if (bytes.empty()) return;
  const uint8_t attr = d.attr;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  // A row's worth at a time, up to column 80 or the end.
  while (p < end) {
    // Looked up again on each pass, since a line feed on row 25 turns the ring and makes row 25
    // another slot.
    Cell* const row = d.row_cells(d.row).data();
    const int room = kColumns - d.column + 1;
    const int n = static_cast<int>(std::min<ptrdiff_t>(end - p, room));
    Cell* const cell = row + (d.column - 1);
    for (int i = 0; i < n; ++i) cell[i] = Cell{static_cast<uint8_t>(p[i]), attr};
    p += n;
    // Five bytes at column 78 with wrap on fill 78 to 80 (n = room = 3), then the last two leave
    // the cursor in column 3 of the next row.
    if (n < room) {
      d.column += n;
      break;
    }
    if (d.wrap) {
      d.column = 1;
      LineFeed(d);
    } else {
      // The cursor stays in column 80, each further byte drawn over the last.
      d.column = kColumns;
      // With ABCDE at column 79, A and B are stored, then E replaces B, as if each had been drawn
      // in turn.
      if (p < end) row[kColumns - 1] = Cell{static_cast<uint8_t>(end[-1]), attr};
      break;
    }
  }
  ++d.generation;
}

void CarriageReturn(VirtualDisplay& d) {
  d.column = 1;
  ++d.generation;
}

void LineFeed(VirtualDisplay& d) {
  if (d.row < kRows) {
    ++d.row;
  } else {
    ScrollUp(d);
  }
  ++d.generation;
}

void Backspace(VirtualDisplay& d) {
  if (d.column > 1) --d.column;
  ++d.generation;
}

void Tab(VirtualDisplay& d) {
  // Columns 1 to 8 go to 9, column 9 to 17; column 73 gives 81, cut to 80.
  d.column = std::min(kColumns, (d.column - 1) / 8 * 8 + 9);
  ++d.generation;
}

void ScrollUp(VirtualDisplay& d) {
  auto& leaving = d.row_cells(1);
  // Saved before the fill, because leaving is the very slot that becomes row 25 once top moves on.
  if (d.history) d.history->push(leaving);
  leaving.fill(Cell{' ', d.attr});  // the new bottom row
  d.top = d.top + 1 < kRows ? d.top + 1 : 0;
  ++d.generation;
}

void Clear(VirtualDisplay& d, uint8_t attr) {
  if (d.history) d.history->push_screen(d);
  std::array<Cell, kColumns> blank;
  blank.fill(Cell{' ', attr});
  for (auto& row : d.slots) row = blank;  // whole rows copy faster than cells fill
  d.row = d.column = 1;
  ++d.generation;
}

void ClearToEndOfRow(VirtualDisplay& d) {
  auto& row = d.row_cells(d.row);
  std::fill(row.begin() + (d.column - 1), row.end(), Cell{' ', d.attr});
  ++d.generation;
}

namespace {

using Row = std::array<Cell, kColumns>;

Row BlankRow(uint8_t attr) {
  Row blank;
  blank.fill(Cell{' ', attr});
  return blank;
}

// A count kept to what fits between the cursor and the edge.
int Fit(int n, int room) { return std::clamp(n, 0, room); }

// Rows from..to (1-based, inclusive) blanked.
void BlankRows(VirtualDisplay& d, int from, int to) {
  // Nothing happens when from is past to, as when the cursor is on row 25 and rows 26 to 25 are
  // asked for. The generation is left to the callers.
  const Row blank = BlankRow(d.attr);
  for (int r = from; r <= to; ++r) d.row_cells(r) = blank;
}

}  // namespace

void ClearToStartOfRow(VirtualDisplay& d) {
  auto& row = d.row_cells(d.row);
  std::fill(row.begin(), row.begin() + d.column, Cell{' ', d.attr});
  ++d.generation;
}

void ClearRow(VirtualDisplay& d) {
  d.row_cells(d.row) = BlankRow(d.attr);
  ++d.generation;
}

void ClearToEndOfScreen(VirtualDisplay& d) {
  if (d.row == 1 && d.column == 1 && d.history) d.history->push_screen(d);
  ClearToEndOfRow(d);
  BlankRows(d, d.row + 1, kRows);
}

void ClearToStartOfScreen(VirtualDisplay& d) {
  BlankRows(d, 1, d.row - 1);
  ClearToStartOfRow(d);
}

void EraseCells(VirtualDisplay& d, int n) {
  auto from = d.row_cells(d.row).begin() + (d.column - 1);
  std::fill_n(from, Fit(n, kColumns - d.column + 1), Cell{' ', d.attr});
  ++d.generation;
}

void InsertCells(VirtualDisplay& d, int n) {
  auto& row = d.row_cells(d.row);
  const auto from = row.begin() + (d.column - 1);
  n = Fit(n, static_cast<int>(row.end() - from));
  // Copied from the right end, as source and target overlap. At column 78, n = 5 is cut to 3 and
  // no cell is moved.
  std::move_backward(from, row.end() - n, row.end());
  std::fill_n(from, n, Cell{' ', d.attr});
  ++d.generation;
}

void DeleteCells(VirtualDisplay& d, int n) {
  auto& row = d.row_cells(d.row);
  const auto from = row.begin() + (d.column - 1);
  n = Fit(n, static_cast<int>(row.end() - from));
  std::move(from + n, row.end(), from);
  std::fill(row.end() - n, row.end(), Cell{' ', d.attr});
  ++d.generation;
}

void InsertRows(VirtualDisplay& d, int n) {
  n = Fit(n, kRows - d.row + 1);
  // Bottom up, so a row is read before it is overwritten: at row 23 with n = 1, 24 goes to 25,
  // then 23 to 24.
  for (int r = kRows; r >= d.row + n; --r) d.row_cells(r) = d.row_cells(r - n);
  BlankRows(d, d.row, d.row + n - 1);
  ++d.generation;
}

void DeleteRows(VirtualDisplay& d, int n) {
  n = Fit(n, kRows - d.row + 1);
  for (int r = d.row; r + n <= kRows; ++r) d.row_cells(r) = d.row_cells(r + n);
  BlankRows(d, kRows - n + 1, kRows);
  ++d.generation;
}

void ScrollDown(VirtualDisplay& d) {
  // Stepping top back makes the slot of row 25 the new row 1, so blanking that one row is enough.
  d.top = d.top > 0 ? d.top - 1 : kRows - 1;
  d.row_cells(1) = BlankRow(d.attr);  // was the bottom row, lost
  ++d.generation;
}

}  // namespace display
}  // namespace dorvane
