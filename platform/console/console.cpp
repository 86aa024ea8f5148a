/*
 * Sends written bytes through an ANSI interpreter, or plainly without one, onto an 80x25 display,
 * copying them first to a transcript and an output sink when these are set. Services such as
 * clearing change the same display without passing the interpreter. An attached screen draws
 * whichever display is shown, and while an overlay is open, writes go on changing the one
 * underneath. The interpreter's answers and bells come back through callbacks installed in the
 * constructor.
 */
#include "platform/console/console.h"

#include <algorithm>

#include "platform/base/run_time_error.h"
#include "platform/console/ansi_interpreter.h"
#include "platform/console/display.h"
#include "platform/console/screen_history.h"

namespace dorvane {

// display comes before driver because driver is initialised from it, and members are built in
// declaration order.
struct Console::State {
  ScreenHistory history;
  VirtualDisplay display;
  VirtualDisplay overlay;
  bool overlay_open = false;
  std::string held_report;  // the latest asked for under the overlay
  std::function<void(std::string_view)> report;
  AnsiInterpreter driver{display};
  bool ansi = true;
  ConsoleScreen* screen = nullptr;
  bool keep_transcript = false;
  std::string transcript;
  std::function<void(std::string_view)> output;
  std::function<void()> bell;
};

Console::Console() : state_(std::make_unique<State>()) {
  // The overlay is given no history here, so a scrollback view drawn on it does not record itself.
  display::KeepHistoryIn(state_->display, &state_->history);
  state_->driver.report = [s = state_.get()](std::string_view answer) {
    if (!s->overlay_open) {
      if (s->report) s->report(answer);
    } else {
      // Only the latest position is still true when the overlay closes, and
      // the keyboard takes one answer whole or not at all.
      s->held_report = answer;
    }
  };
  state_->driver.bell = [s = state_.get()](int count) {
    // The callback runs once per bell, while the screen is told once whatever the count.
    if (s->bell) {
      for (int i = 0; i < count; ++i) s->bell();
    } else if (s->screen) {
      s->screen->bell();
    }
  };
}

// Defined here, where State is complete, as unique_ptr must be able to delete it.
Console::~Console() = default;

void Console::set_ansi_driver(bool present) {
  state_->ansi = present;
  state_->driver.reset();
}

void Console::attach_screen(ConsoleScreen* screen) { state_->screen = screen; }

void Console::write(std::string_view bytes) {
  if (state_->keep_transcript) state_->transcript += bytes;
  if (state_->output) state_->output(bytes);
  if (state_->ansi) {
    state_->driver.write(bytes);
  } else {
    state_->driver.write_plain(bytes);
  }
}

void Console::write_line(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

// The display is always 80x25 text, so setting the mode changes nothing.
void Console::setup() {}

void Console::clear_screen() { display::Clear(state_->display, 0x07); }

void Console::cursor_to(int row, int column) { display::MoveTo(state_->display, row, column); }

int Console::screen_char(int row, int column) const {
  // at() indexes unchecked, so row 0 or column 81 has to be refused before it, where cursor_to
  // clamps instead.
  if (row < 1 || row > kRows || column < 1 || column > kColumns) raise_error(kIllegalFunctionCall);
  return state_->display.at(row, column).ch;
}

const VirtualDisplay& Console::display() const { return state_->display; }

void Console::refresh() {
  if (state_->screen) state_->screen->draw(shown());
}

const VirtualDisplay& Console::shown() const { return state_->overlay_open ? state_->overlay : state_->display; }

const ScreenHistory& Console::history() const { return state_->history; }

void Console::keep_in_history(const std::array<Cell, kColumns>& row) { state_->history.push(row); }

// The screen draws only when the generation it last drew differs: the overlay
// starts above the display's, and the display comes back above the overlay's.
VirtualDisplay& Console::open_overlay() {
  State& s = *state_;
  if (!s.overlay_open) {
    s.overlay = VirtualDisplay{};
    // With the display at generation 40 the new overlay starts at 41; closed at 45 with the
    // display at 42, the display resumes at 46.
    display::MarkChangedAfter(s.overlay, s.display);
    s.overlay_open = true;
  }
  return s.overlay;
}

void Console::close_overlay() {
  State& s = *state_;
  if (!s.overlay_open) return;
  // Closed before the report goes out, so an answer arising inside the sink is passed on directly,
  // not held again.
  s.overlay_open = false;
  display::MarkChangedAfter(s.display, s.overlay);
  std::string held = std::move(s.held_report);
  s.held_report.clear();
  if (!held.empty() && s.report) s.report(held);
}

bool Console::overlay_open() const { return state_->overlay_open; }

bool Console::refresh_pending() const { return state_->screen && state_->screen->stale(shown()); }

int Console::wake_in_ms() const { return state_->screen ? state_->screen->wake_in_ms() : -1; }

void Console::on_report(std::function<void(std::string_view)> sink) { state_->report = std::move(sink); }
void Console::on_bell(std::function<void()> bell) { state_->bell = std::move(bell); }
const std::string& Console::transcript() const { return state_->transcript; }
void Console::clear_transcript() { state_->transcript.clear(); }

void Console::keep_transcript(bool keep) {
  state_->keep_transcript = keep;
  if (!keep) state_->transcript.clear();
}

void Console::on_output(std::function<void(std::string_view)> sink) { state_->output = std::move(sink); }

}  // namespace dorvane
