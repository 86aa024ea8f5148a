#pragma once
// What the DOS display does with a drawn character and with each control:
// wrap and scroll at once (no pending wrap), edges that stop the cursor.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/console/console.h"

namespace dorvane::display {

// Draws the bytes at the cursor in the current colours. With line wrap on, a
// character in column 80 sends the cursor to column 1 of the next row at
// once, scrolling on row 25; with it off the cursor stays in column 80.
void Draw(VirtualDisplay& d, std::string_view bytes);
namespace in_row {
// n (1 to 4) drawn cells of the bytes of text, those after them kept.
inline void StoreFour(Cell* cell, uint64_t text, int n, uint8_t attr) {
  static_assert(sizeof(Cell) == 2);
  uint64_t drawn = text & 0xFFFFFFFFu;
  drawn = (drawn | drawn << 16) & 0x0000FFFF0000FFFFu;
  drawn = (drawn | drawn << 8) & 0x00FF00FF00FF00FFu;
  drawn |= uint64_t{attr} * 0x0100010001000100u;
  const uint64_t mine = ~uint64_t{0} >> (64 - 16 * n);
  uint64_t cells;
  std::memcpy(&cells, static_cast<const void*>(cell), sizeof cells);
  cells = (cells & ~mine) | (drawn & mine);
  std::memcpy(static_cast<void*>(cell), &cells, sizeof cells);
}
}  // namespace in_row

// The same for a run that ends before column 80 (no wrap, no scroll), which
// most runs do: stored in one go, without a call, and without the
// generation's bump (see PlaceCursor). readable: how many bytes from the
// run's start may be read, at least its length; with four or more, a short
// run is read in one load.
inline void DrawInRow(VirtualDisplay& d, std::string_view bytes, size_t readable) {
  const int n = static_cast<int>(bytes.size());
  if (n == 0 || d.column + n > kColumns) return Draw(d, bytes);
  Cell* cell = d.row_cells(d.row).data() + (d.column - 1);
  const uint8_t attr = d.attr;
  if (n <= 4 && d.column + 3 <= kColumns) {
    // Four cells at once, those past the run kept as they were: a run of
    // one to three between colours costs no guess at its length.
    uint64_t text;
    if (readable >= 4) {
      uint32_t four;
      std::memcpy(&four, bytes.data(), sizeof four);
      text = four;
    } else {
      const auto byte = [&](int i) { return uint64_t{static_cast<uint8_t>(bytes[std::min(i, n - 1)])}; };
      text = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    }
    in_row::StoreFour(cell, text, n, attr);
  } else {
    for (int i = 0; i < n; ++i) cell[i] = Cell{static_cast<uint8_t>(bytes[i]), attr};
  }
  d.column += n;
}
// The same for a run of one to seven bytes whose first eight bytes are
// already read, little-endian, into word.
inline void DrawShortInRow(VirtualDisplay& d, std::string_view bytes, uint64_t word) {
  const int n = static_cast<int>(bytes.size());
  // Up to column 76 the four cells stored fit and no run of four wraps.
  if (n > 4 || d.column + 4 > kColumns) return DrawInRow(d, bytes, bytes.size());
  in_row::StoreFour(d.row_cells(d.row).data() + (d.column - 1), word, n, d.attr);
  d.column += n;
}
void CarriageReturn(VirtualDisplay& d);
// Down one row in the same column, scrolling on row 25.
void LineFeed(VirtualDisplay& d);
// One column left without erasing, stopping at column 1.
void Backspace(VirtualDisplay& d);
// To the next column stop (9, 17, ... 73); past the last stop, column 80.
void Tab(VirtualDisplay& d);
// Every row up one, the top row into the history; the new bottom row blank
// in the current colours.
void ScrollUp(VirtualDisplay& d);
// The whole screen into the history, then blank in colours attr; cursor home.
void Clear(VirtualDisplay& d, uint8_t attr);
// From the cursor to the end of its row, blank in the current colours.
void ClearToEndOfRow(VirtualDisplay& d);
// The erases below blank in the current colours and leave the cursor where
// it is. From the start of the cursor's row up to and with the cursor:
void ClearToStartOfRow(VirtualDisplay& d);
void ClearRow(VirtualDisplay& d);
// From the cursor to the end of the screen; from home this is the whole
// screen, which goes into the history as a clear does.
void ClearToEndOfScreen(VirtualDisplay& d);
// From home up to and with the cursor.
void ClearToStartOfScreen(VirtualDisplay& d);
// n cells from the cursor on blanked.
void EraseCells(VirtualDisplay& d, int n);
// n blanks at the cursor, the rest of the row pushed right and off column 80.
void InsertCells(VirtualDisplay& d, int n);
// n cells at the cursor taken out, the rest of the row pulled left and
// blanks coming in at column 80.
void DeleteCells(VirtualDisplay& d, int n);
// n blank rows at the cursor's row, the rows below pushed down and off row
// 25 (lost, not kept: nothing scrolled off the top).
void InsertRows(VirtualDisplay& d, int n);
// n rows from the cursor's row taken out, the rows below pulled up and blank
// rows coming in at row 25.
void DeleteRows(VirtualDisplay& d, int n);
// Every row down one, the bottom row lost; the new top row blank.
void ScrollDown(VirtualDisplay& d);
// Cursor to (row, column), each kept inside the screen.
inline void MoveTo(VirtualDisplay& d, int row, int column) {
  d.row = std::clamp(row, 1, kRows);
  d.column = std::clamp(column, 1, kColumns);
  ++d.generation;
}
// MoveTo and SetAttr without the bump, for the interpreter, which bumps the
// generation once at the end of a write: one bump for every character and
// colour would chain each to the last through memory.
inline void PlaceCursor(VirtualDisplay& d, int row, int column) {
  d.row = std::clamp(row, 1, kRows);
  d.column = std::clamp(column, 1, kColumns);
}
inline void SetColours(VirtualDisplay& d, uint8_t attr) { d.attr = attr; }
// The cursor into the one save slot, and back; before any save it holds home.
inline void SaveCursor(VirtualDisplay& d) {
  d.saved_row = d.row;
  d.saved_column = d.column;
  d.saved = true;
}
inline void RestoreCursor(VirtualDisplay& d) {
  if (d.saved) {
    MoveTo(d, d.saved_row, d.saved_column);
  } else {
    MoveTo(d, 1, 1);
  }
}
// Colours for the characters drawn from now on.
inline void SetAttr(VirtualDisplay& d, uint8_t attr) {
  d.attr = attr;
  ++d.generation;
}
// Line wrap at column 80 on or off; nothing on the screen changes.
inline void SetWrap(VirtualDisplay& d, bool on) { d.wrap = on; }
// Whether the user's terminal shows the cursor.
inline void ShowCursor(VirtualDisplay& d, bool shown) {
  if (d.cursor_shown == shown) return;
  d.cursor_shown = shown;
  ++d.generation;
}
// Row r (1-based) replaced by cells, as a screen drawn whole puts its rows.
inline void PutRow(VirtualDisplay& d, int r, const std::array<Cell, kColumns>& cells) {
  d.row_cells(r) = cells;
  ++d.generation;
}
// Marks d changed after other too: a screen shown in another's place (or
// back in its place) is drawn again even when its own changes are fewer.
inline void MarkChangedAfter(VirtualDisplay& d, const VirtualDisplay& other) {
  d.generation = std::max(d.generation, other.generation) + 1;
}
// Where the rows scrolled off and the screens cleared are kept; none when null.
inline void KeepHistoryIn(VirtualDisplay& d, ScreenHistory* history) { d.history = history; }

}  // namespace dorvane::display
