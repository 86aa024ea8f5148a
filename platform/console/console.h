#pragma once
// The console: the console channel (text that an ANSI driver interprets)
// and the display services that act on the display directly.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/channels.h"
#include "platform/base/screen_size.h"

namespace dorvane {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // DOS attribute: blink<<7 | background<<4 | bright<<3 | foreground
  bool operator==(const Cell&) const = default;
};

class ScreenHistory;

// The 80x25 DOS text display: cells and cursor, 1-based rows and columns.
// Read freely; written only through the functions of platform/console/display.h,
// which keep the cursor on the screen and bump the generation.
struct VirtualDisplay {
  using Row = std::array<Cell, kColumns>;
  // The rows as a ring: row r is slots[(top + r - 1) % kRows], so a scroll
  // moves top and no cells.
  std::array<Row, kRows> slots{};
  int top = 0;
  int row = 1, column = 1;
  uint8_t attr = 0x07;       // colours for the next character drawn
  bool wrap = true;          // line wrap (ESC [ = 7 h / l)
  bool cursor_shown = true;  // ESC [ ? 25 h / l
  int saved_row = 1, saved_column = 1;
  bool saved = false;
  uint64_t generation = 0;           // bumped on every change, for redrawing
  ScreenHistory* history = nullptr;  // keeps the rows scrolled off and cleared, when set

  // The cells of row r (1-based).
  const Row& row_cells(int r) const { return slots[Slot(r)]; }
  Row& row_cells(int r) { return slots[Slot(r)]; }
  const Cell& at(int r, int c) const { return row_cells(r)[c - 1]; }
  Cell& at(int r, int c) { return row_cells(r)[c - 1]; }
  // Every row, top to bottom: a copy, to compare screens by.
  std::array<Row, kRows> screen() const;
  // The characters of row r, 80 bytes.
  std::string row_text(int r) const;

 private:
  int Slot(int r) const {
    const int slot = top + r - 1;
    return slot < kRows ? slot : slot - kRows;
  }
};

// Where the console's refresh draws: the user's terminal (host_screen.h).
class ConsoleScreen {
 public:
  virtual ~ConsoleScreen() = default;
  // Draws what changed since the last call.
  virtual void draw(const VirtualDisplay& d) = 0;
  // True when draw(d) has something to send.
  virtual bool stale(const VirtualDisplay& d) const = 0;
  // Rings with the next frame.
  virtual void bell() = 0;
  // Milliseconds until the screen shows something new of its own (a clock),
  // -1 for never: the longest a wait may block before drawing again.
  virtual int wake_in_ms() const { return -1; }
};

class Console : public Channel {
 public:
  Console();
  ~Console() override;

  // With the ANSI driver (the default) escape sequences are interpreted;
  // without it the console is a teletype that draws ESC as a glyph.
  void set_ansi_driver(bool present);
  void attach_screen(ConsoleScreen* screen);

  // The console channel: bytes through the ANSI driver onto the display.
  void write(std::string_view bytes);
  void write_line(std::string_view bytes);  // bytes, then CR LF

  // Display services, on the display directly.
  void setup();  // 80x25 text mode
  void clear_screen();
  void cursor_to(int row, int column);
  int screen_char(int row, int column) const;

  const VirtualDisplay& display() const;
  // Pushes the display's changes to the screen (when attached).
  void refresh();
  // True when refresh() would send something: a change, a bell, a resize.
  bool refresh_pending() const;
  // The screen's own next change (ConsoleScreen::wake_in_ms); -1 for none.
  int wake_in_ms() const;

  // What has left the display: rows scrolled off the top, cleared screens.
  const ScreenHistory& history() const;
  // Adds a row of the console's own to the history (where a hand-over was).
  void keep_in_history(const std::array<Cell, kColumns>& row);

  // A screen drawn in the display's place (the scrollback view), while the
  // display goes on taking what is written underneath, changed through the
  // functions of display.h. The latest cursor report asked for meanwhile is
  // held, and typed when the overlay closes: nothing reaches the game from a
  // screen the user is not looking at.
  VirtualDisplay& open_overlay();
  void close_overlay();
  bool overlay_open() const;
  // What refresh draws: the overlay while it is open, else the display.
  const VirtualDisplay& shown() const;

  // Where the driver's answers go (ESC [ 6 n: the cursor position report
  // into the keyboard buffer) and where the bell rings.
  void on_report(std::function<void(std::string_view)> sink);
  void on_bell(std::function<void()> bell);

  // Every byte ever written to the console channel, for tests.
  const std::string& transcript() const;
  void clear_transcript();
  // Off unless a test turns it on: it would grow for as long as the game
  // sends.
  void keep_transcript(bool keep);
  // Also hands every byte written to the console channel to sink, as written:
  // how a console without a display (not a terminal) reaches standard output.
  void on_output(std::function<void(std::string_view)> sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dorvane
