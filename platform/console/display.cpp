#include "platform/console/display.h"

#include <algorithm>

#include "platform/console/screen_history.h"

namespace dorvane {

std::string VirtualDisplay::row_text(int r) const {
  std::string out;
  out.reserve(kColumns);
  for (const Cell& cell : cells[r - 1]) out += static_cast<char>(cell.ch);
  return out;
}

namespace display {

void Draw(VirtualDisplay& d, std::string_view bytes) {
  if (bytes.empty()) return;
  // Cursor and row in locals: a cell written is never taken for them.
  const uint8_t attr = d.attr;
  Cell* row = d.cells[d.row - 1].data();
  int column = d.column;
  for (char c : bytes) {
    row[column - 1] = Cell{static_cast<uint8_t>(c), attr};
    if (column < kColumns) {
      ++column;
    } else if (d.wrap) {
      column = d.column = 1;
      LineFeed(d);
      row = d.cells[d.row - 1].data();
    }
  }
  d.column = column;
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
  d.column = std::min(kColumns, (d.column - 1) / 8 * 8 + 9);
  ++d.generation;
}

void ScrollUp(VirtualDisplay& d) {
  if (d.history) d.history->push(d.cells[0]);
  std::move(d.cells.begin() + 1, d.cells.end(), d.cells.begin());
  d.cells[kRows - 1].fill(Cell{' ', d.attr});
  ++d.generation;
}

void Clear(VirtualDisplay& d, uint8_t attr) {
  if (d.history) d.history->push_screen(d.cells);
  std::array<Cell, kColumns> blank;
  blank.fill(Cell{' ', attr});
  for (auto& row : d.cells) row = blank;  // whole rows copy faster than cells fill
  d.row = d.column = 1;
  ++d.generation;
}

void ClearToEndOfRow(VirtualDisplay& d) {
  auto& row = d.cells[d.row - 1];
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

}  // namespace

void ClearToStartOfRow(VirtualDisplay& d) {
  auto& row = d.cells[d.row - 1];
  std::fill(row.begin(), row.begin() + d.column, Cell{' ', d.attr});
  ++d.generation;
}

void ClearRow(VirtualDisplay& d) {
  d.cells[d.row - 1] = BlankRow(d.attr);
  ++d.generation;
}

void ClearToEndOfScreen(VirtualDisplay& d) {
  if (d.row == 1 && d.column == 1 && d.history) d.history->push_screen(d.cells);
  ClearToEndOfRow(d);
  const Row blank = BlankRow(d.attr);
  std::fill(d.cells.begin() + d.row, d.cells.end(), blank);
}

void ClearToStartOfScreen(VirtualDisplay& d) {
  const Row blank = BlankRow(d.attr);
  std::fill(d.cells.begin(), d.cells.begin() + (d.row - 1), blank);
  ClearToStartOfRow(d);
}

void EraseCells(VirtualDisplay& d, int n) {
  auto from = d.cells[d.row - 1].begin() + (d.column - 1);
  std::fill_n(from, Fit(n, kColumns - d.column + 1), Cell{' ', d.attr});
  ++d.generation;
}

void InsertCells(VirtualDisplay& d, int n) {
  auto& row = d.cells[d.row - 1];
  const auto from = row.begin() + (d.column - 1);
  n = Fit(n, static_cast<int>(row.end() - from));
  std::move_backward(from, row.end() - n, row.end());
  std::fill_n(from, n, Cell{' ', d.attr});
  ++d.generation;
}

void DeleteCells(VirtualDisplay& d, int n) {
  auto& row = d.cells[d.row - 1];
  const auto from = row.begin() + (d.column - 1);
  n = Fit(n, static_cast<int>(row.end() - from));
  std::move(from + n, row.end(), from);
  std::fill(row.end() - n, row.end(), Cell{' ', d.attr});
  ++d.generation;
}

void InsertRows(VirtualDisplay& d, int n) {
  const auto from = d.cells.begin() + (d.row - 1);
  n = Fit(n, static_cast<int>(d.cells.end() - from));
  std::move_backward(from, d.cells.end() - n, d.cells.end());
  std::fill_n(from, n, BlankRow(d.attr));
  ++d.generation;
}

void DeleteRows(VirtualDisplay& d, int n) {
  const auto from = d.cells.begin() + (d.row - 1);
  n = Fit(n, static_cast<int>(d.cells.end() - from));
  std::move(from + n, d.cells.end(), from);
  std::fill(d.cells.end() - n, d.cells.end(), BlankRow(d.attr));
  ++d.generation;
}

void ScrollDown(VirtualDisplay& d) {
  std::move_backward(d.cells.begin(), d.cells.end() - 1, d.cells.end());
  d.cells[0] = BlankRow(d.attr);
  ++d.generation;
}

}  // namespace display
}  // namespace dorvane
