#pragma once
// The bytes that turn what the user's terminal shows into the display:
// only the cells that changed, each run as one erase or repeat where the
// terminal has them and that is shorter, the cursor last. A function of its
// inputs alone (no descriptor, no terminfo), so what it writes can be read
// back by a terminal emulator.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/host/host_renditions.h"

namespace dorvane {

// What the terminal takes: from its terminfo entry (LoadFrameTerminal in
// host_screen.h), or filled in by hand.
struct FrameTerminal {
  FrameTerminal() = default;
  // glyph_text points into single_glyph.
  FrameTerminal(const FrameTerminal&) = delete;
  FrameTerminal& operator=(const FrameTerminal&) = delete;

  std::string sgr0, clear, cnorm, civis, bel, smacs, rmacs, rev;
  // The cursor address (0-based) of a terminal whose form is not ANSI's;
  // when empty, "ESC [ row ; column H".
  std::function<std::string(int row, int column)> cup;
  bool can_erase = false;   // "ESC [ n X" in the current background
  bool can_repeat = false;  // "ESC [ n b"
  HostRenditions renditions;
  std::array<std::string_view, 256> glyph_text{};
  std::array<char, 256> single_glyph{};  // what glyph_text shows without UTF-8
  std::array<bool, 256> glyph_acs{};     // drawn from the line-drawing set

  // Glyphs in UTF-8; or else lines from the terminal's line-drawing set,
  // when it has one (line_drawing: acsc, from the VT100 name to the
  // terminal's character), and ASCII look-alikes for the rest.
  void set_glyphs(bool utf8, bool acs, const std::array<char, 128>& line_drawing);
};

// The terminal's size and the part of the display that fits in it.
struct FrameSize {
  int rows = kRows, columns = kColumns;
  int visible_rows = kRows, visible_columns = kColumns;
  bool skip_last_cell = false;  // writing the bottom-right cell would scroll
  std::string note;             // shown below the visible part, "" for none
  // The status row, in reverse video on the row below the console's 25
  // (ASCII, cut to fit by the caller); "" for none.
  std::string status;
};

// What the terminal shows after a frame, as far as the writer knows.
struct ShownFrame {
  bool known = false;  // false: nothing is, so the next frame clears and draws whole
  std::array<std::array<Cell, kColumns>, kRows> cells{};
  int attr = -1;                            // -1: not known
  int cursor_row = -1, cursor_column = -1;  // 0-based; -1: not known
  bool cursor_hidden = false;
  std::string status;  // the status row shown
};

struct Frame {
  std::string bytes;
  ShownFrame shown;  // what the terminal shows once it has taken bytes
};

// The frame that turns `last` into the display d, with a bell at its end
// when `bell`. Leaves the terminal in the normal character set.
Frame WriteFrame(const FrameTerminal& t, const FrameSize& size, const ShownFrame& last, const VirtualDisplay& d,
                 bool bell);

// Cursor to (row, column), both 0-based.
void AppendCursorAddress(const FrameTerminal& t, std::string& out, int row, int column);

}  // namespace dorvane
