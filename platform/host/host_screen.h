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
#include "platform/host/frame_writer.h"
#include "platform/host/status_row.h"
#include "platform/host/user_terminal.h"

namespace dorvane {

// The display as plain text, for output that is no terminal: rows 1 to
// the last that holds anything, trailing blanks cut, each ended by LF;
// glyphs in UTF-8 in a UTF-8 locale, ASCII look-alikes in any other. Never
// an escape or other control byte.
std::string PlainScreenText(const VirtualDisplay& d, bool utf8);

// What to tell the user when the terminal cannot show the display.
std::string NoDisplayAdvice(const std::string& program, const std::string& reason);

// The frame writer's view of the terminal TERM names (terminfo loaded).
void LoadFrameTerminal(FrameTerminal& t, bool utf8);

class HostScreen : public ConsoleScreen {
 public:
  explicit HostScreen(int in_fd = STDIN_FILENO, int out_fd = STDOUT_FILENO);
  ~HostScreen() override;  // shuts down if still started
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
  void draw(const VirtualDisplay& d) override;
  // Rings with the next frame: any number of bells between two frames is one.
  void bell() override;
  // True when draw(d) has something to send.
  bool stale(const VirtualDisplay& d) const override;
  // The next minute of the call, while a status row is shown.
  int wake_in_ms() const override;
  // What the status row tells, on a terminal of more than 25 rows; unset or
  // not known: no row.
  void show_status_of(std::function<CallStatus()> call) { call_ = std::move(call); }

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
  int visible_rows() const { return size_.visible_rows; }
  int visible_columns() const { return size_.visible_columns; }

 private:
  void load_capabilities();
  void measure();
  void take_terminal(const std::string& then = "");  // `then` written with the modes
  void give_back_terminal(int cursor_row);
  void write_all(const std::string& bytes);
  void arm_emergency(int bottom_row);
  // The status row as it reads now ("" for none), and when it next changes.
  std::string status_now(std::chrono::steady_clock::time_point* changes = nullptr) const;

  int out_fd_;
  std::string program_ = "dorvane";
  UserTerminal terminal_;
  bool started_ = false, suspended_ = false, dead_ = false;
  bool utf8_ = true, acs_ = false;
  bool bell_pending_ = false;
  int last_cursor_row_ = 1;
  uint64_t drawn_generation_ = 0;
  FrameTerminal texts_;
  FrameSize size_;
  ShownFrame shown_;
  std::string smkx_, rmkx_;
  std::function<CallStatus()> call_;
  int status_width_ = 0;  // 0: the terminal has no row for it
};

}  // namespace dorvane
