#pragma once
// Shows the VirtualDisplay in the user's terminal through terminfo
// (ncursesw): code page 437 glyphs, the 16 DOS colours with blink, only the
// cells that changed. No alternate screen: when the program ends its last
// screen stays where it was, with the shell prompt below it.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/host/host_renditions.h"
#include "platform/host/user_terminal.h"

namespace dorvane {

// The display as plain text, for output that is no terminal: rows 1 to
// the last that holds anything, trailing blanks cut, each ended by LF;
// glyphs in UTF-8 in a UTF-8 locale, ASCII look-alikes in any other. Never
// an escape or other control byte.
std::string PlainScreenText(const VirtualDisplay& d, bool utf8);

// What to tell the user when the terminal cannot show the display.
std::string NoDisplayAdvice(const std::string& program, const std::string& reason);

class HostScreen {
 public:
  explicit HostScreen(int in_fd = STDIN_FILENO, int out_fd = STDOUT_FILENO);
  ~HostScreen();  // shuts down if still started
  HostScreen(const HostScreen&) = delete;
  HostScreen& operator=(const HostScreen&) = delete;

  // Takes the terminal: keyboard raw (Ctrl-C still interrupts; Ctrl-Z and
  // Ctrl-\ are keys), screen cleared. False, with the reason, when it cannot.
  // While taken, UserTerminal::EmergencyRestore also resets the colours,
  // shows the cursor and puts it below the display.
  bool start(std::string* reason = nullptr);
  bool started() const { return started_; }
  // The program its notes about the terminal and the locale name.
  void speak_as(std::string program) { program_ = std::move(program); }

  // Draws what changed since the last call; after a resize, everything.
  void draw(const VirtualDisplay& d);
  // Rings with the next frame: any number of bells between two frames is one.
  void bell();
  // True when draw(d) has something to send.
  bool stale(const VirtualDisplay& d) const;

  // Gives the terminal back (around a shell) and takes it again; the screen
  // is redrawn whole on the next draw.
  void suspend(int cursor_row);
  void resume();
  // Gives the terminal back for good, the last screen left readable and the
  // cursor at the start of the line below row cursor_row (1-25).
  void shutdown(int cursor_row);

  // Readable after the terminal was resized; the keyboard adds it to its
  // wait so that a resize redraws at once. -1 before start().
  int wake_fd() const { return terminal_.wake_fd(); }
  bool utf8() const { return utf8_; }
  // Visible part of the display (smaller than 80x25 on a small terminal).
  int visible_rows() const { return visible_rows_; }
  int visible_columns() const { return visible_columns_; }

 private:
  void load_capabilities();
  void measure();
  void take_terminal(const std::string& then = "");  // `then` written with the modes
  void give_back_terminal(int cursor_row);
  void write_all(const std::string& bytes);
  void arm_emergency(int bottom_row);
  void append_attr(std::string& out, int attr);
  void append_cell(std::string& out, const Cell& cell);
  // Draws the run of cells equal to row[c] from column c as one erase or
  // one repeat when that is shorter; the number of cells drawn, 0 if not.
  int append_run(std::string& out, int r, int c, const std::array<Cell, kColumns>& row);
  // Cursor to (row, column), both 0-based.
  void append_cup(std::string& out, int row, int column);
  void append_size_note(std::string& out);

  int out_fd_;
  std::string program_ = "dorvane";
  UserTerminal terminal_;
  bool started_ = false, suspended_ = false, dead_ = false;
  bool utf8_ = true, acs_ = false, in_acs_ = false, full_redraw_ = true;
  bool skip_last_cell_ = false;  // writing the bottom-right cell would scroll
  bool bell_pending_ = false;
  bool cursor_hidden_ = false;  // civis sent, the board having hidden it
  bool ansi_cup_ = false, can_erase_ = false, can_repeat_ = false;
  int term_rows_ = kRows, term_columns_ = kColumns;
  int visible_rows_ = kRows, visible_columns_ = kColumns;
  int last_cursor_row_ = 1;
  uint64_t drawn_generation_ = 0;
  int current_attr_ = -1;
  int cursor_r_ = -1, cursor_c_ = -1;  // where the terminal's cursor is, -1 unknown
  std::array<std::array<Cell, kColumns>, kRows> shown_{};
  HostRenditions renditions_;
  std::array<std::string_view, 256> glyph_text_;
  std::array<char, 256> single_glyph_{};  // what glyph_text_ shows without UTF-8
  std::array<bool, 256> glyph_acs_{};
  std::string sgr0_, clear_, smkx_, rmkx_, cnorm_, civis_, bel_, smacs_, rmacs_;
};

}  // namespace dorvane
