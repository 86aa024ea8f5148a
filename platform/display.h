#pragma once
// What the DOS display does with a drawn character and with each control:
// wrap and scroll at once (no pending wrap), edges that stop the cursor.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/console.h"

namespace dorvane::display {

// Draws the bytes at the cursor in the current colours. With line wrap on, a
// character in column 80 sends the cursor to column 1 of the next row at
// once, scrolling on row 25; with it off the cursor stays in column 80.
void Draw(VirtualDisplay& d, std::string_view bytes);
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
// Cursor to (row, column), each kept inside the screen.
inline void MoveTo(VirtualDisplay& d, int row, int column) {
  d.row = std::clamp(row, 1, kRows);
  d.column = std::clamp(column, 1, kColumns);
  ++d.generation;
}

}  // namespace dorvane::display
