/*
 * Keeps the user's terminal showing a VirtualDisplay and hands it back afterwards. start() loads
 * the terminfo texts, measures the window and takes the terminal; draw() then sends the bytes
 * WriteFrame() makes from the display and shown_, the record of what the terminal holds. Clearing
 * shown_.known is how a start, a resume or a resize asks for a whole redraw. suspend() and
 * resume() lend the terminal out in between, and shutdown() ends it. A failed write sets dead_,
 * and drawing stays off until the next start().
 */
#include "platform/host/host_screen.h"

#include <algorithm>

#include "platform/base/glyphs.h"
#include "platform/base/write_all.h"
#include "platform/host/terminfo.h"

namespace dorvane {

namespace {

// A terminal that takes nothing for a second is gone.
constexpr int kTerminalRoomMs = 1000;

// The cursor address of nearly every terminal, written without terminfo's
// parameter machine; any other form goes through it.
constexpr std::string_view kAnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";
// Erasing and repeating as xterm writes them, the only forms used.
constexpr std::string_view kAnsiErase = "\x1b[%p1%dX";
// The character goes out once itself and the count is one less: ten dashes are a dash, then ESC [
// 9 b.
constexpr std::string_view kAnsiRepeat = "%p1%c\x1b[%p2%{1}%-%db";

// Without setaf the colour texts stay empty, which HostRenditions::load() takes as a terminal
// without colour, whatever number colors gives.
RenditionTexts LoadRenditionTexts() {
  RenditionTexts r;
  r.colours = terminfo::Number("colors");
  r.back_colour_erase = terminfo::Flag("bce");
  r.sgr0 = terminfo::String("sgr0");
  r.bold = terminfo::String("bold");
  r.blink = terminfo::String("blink");
  r.rev = terminfo::String("rev");
  if (!terminfo::String("setaf").empty()) {
    for (int i = 0; i < 16; ++i) r.setaf[i] = terminfo::Parameterized("setaf", i);
    for (int i = 0; i < 8; ++i) r.setab[i] = terminfo::Parameterized("setab", i);
  }
  return r;
}

}  // namespace

// Finished lines wait in `pending` and move to `out` only when a line with text follows, so blank
// rows between texts are kept and those after the last text are dropped.
std::string PlainScreenText(const VirtualDisplay& d, bool utf8) {
  std::string out, pending;
  for (int r = 1; r <= kRows; ++r) {
    std::string line;
    for (int c = 1; c <= kColumns; ++c) {
      const uint8_t b = d.at(r, c).ch;
      if (b >= 0x20 && b < 0x7F) {
        line += static_cast<char>(b);
      } else if (utf8) {
        line += b == 0 ? std::string_view(" ") : GlyphUtf8(b);
      } else {
        line += AsciiLookalike(b);
      }
    }
    // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    pending += line + "\n";
    if (!line.empty()) {
      out += pending;
      pending.clear();
    }
  }
  return out;
}

std::string NoDisplayAdvice(const std::string& program, const std::string& reason) {
  return program + ": cannot show its 80x25 screen here (" + reason +
         "); run it in a terminal window of at least 80x25, with TERM naming that terminal"
         " (such as TERM=xterm-256color) and a UTF-8 locale (such as LANG=C.UTF-8)";
}

void LoadFrameTerminal(FrameTerminal& t, bool utf8) {
  t.sgr0 = terminfo::String("sgr0");
  t.clear = terminfo::String("clear");
  if (t.clear.empty()) t.clear = terminfo::Parameterized("cup", 0, 0) + terminfo::String("ed");
  t.cnorm = terminfo::String("cnorm");
  t.civis = terminfo::String("civis");
  t.bel = terminfo::String("bel");
  if (t.bel.empty()) t.bel = "\a";
  t.rev = terminfo::String("rev");
  // Null stands for the ANSI form. It is set each time because a second start() loads into the
  // same object.
  t.cup = nullptr;
  if (terminfo::String("cup") != kAnsiCursorAddress) {
    t.cup = [](int row, int column) { return terminfo::Parameterized("cup", row, column); };
  }
  t.renditions.load(LoadRenditionTexts());
  // Without bce an erased cell would not take the current background, so ech alone is not enough.
  t.can_erase = t.renditions.erases_in_colour() && terminfo::String("ech") == kAnsiErase;
  // Repeats only without UTF-8, as ncurses does: many terminals that take
  // xterm's entry repeat nothing beyond ASCII (tmux 3.3 among them).
  t.can_repeat = !utf8 && terminfo::String("rep") == kAnsiRepeat;

  // Without UTF-8, lines come from the terminal's own line-drawing set.
  t.smacs = terminfo::String("smacs");
  t.rmacs = terminfo::String("rmacs");
  const std::string acsc = terminfo::String("acsc");
  std::array<char, 128> line_drawing{};
  // acsc is a list of character pairs, the line-drawing name and then what this terminal sends for
  // it; an odd last character is ignored, and the mask keeps the index below 128.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    line_drawing[static_cast<uint8_t>(acsc[i]) & 0x7F] = acsc[i + 1];
  }
  t.set_glyphs(utf8, !utf8 && !t.smacs.empty() && !acsc.empty(), line_drawing);
}

HostScreen::HostScreen(int in_fd, int out_fd) : out_fd_(out_fd), terminal_(in_fd, out_fd) {}

// The row comes from the last draw() call, or is 1 if there was none.
HostScreen::~HostScreen() { shutdown(last_cursor_row_); }

bool HostScreen::start(std::string* reason) {
  if (started_) return true;
  HostTerminalCheck check = CheckHostTerminal(out_fd_);
  if (!check.usable) {
    if (reason) *reason = check.reason;
    return false;
  }
  utf8_ = HostLocaleIsUtf8();
  // The order matters: measure() builds the emergency text from what load_capabilities() read, and
  // that text must be set before take_terminal() enters raw mode.
  load_capabilities();
  terminal_.watch_resizes();
  measure();
  started_ = true;
  suspended_ = false;
  // Must be cleared before take_terminal(), since write_all() drops everything while it is set.
  dead_ = false;
  shown_.known = false;
  take_terminal(texts_.sgr0 + texts_.clear);
  return true;
}

void HostScreen::load_capabilities() {
  smkx_ = terminfo::String("smkx");
  rmkx_ = terminfo::String("rmkx");
  LoadFrameTerminal(texts_, utf8_);
  acs_ = !utf8_ && !texts_.smacs.empty() && !terminfo::String("acsc").empty();
}

void HostScreen::measure() {
  const TerminalSize size = terminal_.size({kRows, kColumns});
  FrameSize& f = size_;
  f.rows = size.rows;
  f.columns = size.columns;
  // Too few columns alone make a terminal small: 70x40 shows 25 rows of 70 columns, with the note
  // below and no status row. 80x24 shows 23 rows and the note.
  const bool small = f.rows < kRows || f.columns < kColumns;
  // A small terminal keeps one row under what fits for saying so.
  f.visible_rows = std::min(kRows, small ? std::min(f.rows - 1, kRows) : kRows);
  f.visible_rows = std::max(f.visible_rows, 0);
  f.visible_columns = std::min(kColumns, f.columns);
  // With am but no xenl, writing the bottom-right cell scrolls the screen; this matters when the
  // display reaches that corner, as at exactly 80x25.
  f.skip_last_cell = terminfo::Flag("am") && !terminfo::Flag("xenl") && f.visible_rows == f.rows &&
                     f.visible_columns == f.columns;
  // A row below the console: the status row, one cell short where writing
  // the terminal's bottom-right cell would scroll it.
  status_width_ = 0;
  if (!small && f.rows > kRows) {
    status_width_ = std::min(kColumns, f.columns);
    if (f.rows == kRows + 1 && status_width_ == f.columns && terminfo::Flag("am") && !terminfo::Flag("xenl"))
      --status_width_;
  }
  // The last row in use, counted from 1: 24 on 80x24 (23 rows and the note), 25 on 80x25, 26 on
  // 80x30 with its status row.
  arm_emergency(std::min(f.rows, f.visible_rows + (small || status_width_ > 0 ? 1 : 0)));
}

// `changes` is left untouched on the early returns, so a caller must look at the text before using
// it.
std::string HostScreen::status_now(std::chrono::steady_clock::time_point* changes) const {
  if (status_width_ <= 0 || !call_) return "";
  const CallStatus call = call_();
  if (!call.known) return "";
  StatusRowText row = MakeStatusRow(call, std::chrono::steady_clock::now(), status_width_);
  if (changes) *changes = row.changes;
  return row.text;
}

int HostScreen::wake_in_ms() const {
  if (!started_ || suspended_ || dead_) return -1;
  std::chrono::steady_clock::time_point changes;
  if (status_now(&changes).empty()) return -1;
  // Rounded up so that the wake-up does not come just before the change: 0.4 ms left gives 1, not
  // 0. A change already past gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(changes - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

void HostScreen::take_terminal(const std::string& then) {
  terminal_.enter_raw_mode();
  // Some terminals must be told which set is the line-drawing one (enacs).
  write_all(smkx_ + (acs_ ? terminfo::String("enacs") : std::string()) + then);
}

// Built ahead so that it only has to be written when needed. It may cut into a half-written frame,
// hence rmacs first. cup counts rows from 0, and the line feed then goes below bottom_row.
void HostScreen::arm_emergency(int bottom_row) {
  terminal_.set_emergency_text(texts_.rmacs + texts_.sgr0 +
                               terminfo::Parameterized("cup", std::max(bottom_row - 1, 0), 0) + "\n" + rmkx_ +
                               texts_.cnorm);
}

// A frame always ends in the normal character set, so none is left to end here.
void HostScreen::give_back_terminal(int cursor_row) {
  std::string out = texts_.sgr0;
  // The status row goes with the terminal: the shell's prompt lands there.
  if (!shown_.status.empty()) {
    // Rows count from 0 here, so kRows is the row just below the display. sgr0 is already in
    // `out`, so el does not erase in a leftover colour.
    AppendCursorAddress(texts_, out, kRows, 0);
    out += terminfo::String("el");
    shown_.status.clear();
  }
  const int row = std::clamp(cursor_row, 1, std::max(1, size_.rows));
  // Column 0 is set first because a bare line feed may keep the column. On the terminal's last row
  // the line feed scrolls, which makes room for the prompt.
  AppendCursorAddress(texts_, out, row - 1, 0);
  out += "\n";
  out += rmkx_;
  out += texts_.cnorm;
  shown_.cursor_hidden = false;
  write_all(out);
  terminal_.restore_modes();
  // Others may write to the terminal from now on. An attribute of -1 makes the next change start
  // over from sgr0.
  shown_.attr = -1;
  shown_.cursor_row = shown_.cursor_column = -1;
}

void HostScreen::suspend(int cursor_row) {
  if (!started_ || suspended_) return;
  bell_pending_ = false;
  give_back_terminal(cursor_row);
  suspended_ = true;
}

void HostScreen::resume() {
  if (!started_ || !suspended_) return;
  suspended_ = false;
  take_terminal();
  // The window may have changed size while the terminal was lent out; this also renews the
  // emergency text.
  measure();
  shown_.known = false;
}

void HostScreen::shutdown(int cursor_row) {
  if (!started_) return;
  // After suspend() the terminal has already been given back, and doing so again would move the
  // cursor in the shell's output.
  if (!suspended_) give_back_terminal(cursor_row);
  terminal_.stop_watching_resizes();
  started_ = false;
  suspended_ = false;
  if (!utf8_) {
    write_all(program_ +
              ": the locale is not UTF-8, so line drawing and look-alikes stood in for the\r\n"
              "code page 437 characters; set LANG=C.UTF-8 (or another UTF-8 locale) to see them all.\r\n");
  }
}

void HostScreen::bell() {
  if (started_ && !suspended_) bell_pending_ = true;
}

bool HostScreen::stale(const VirtualDisplay& d) const {
  if (!started_ || suspended_ || dead_) return false;
  // draw() relies on this test too, so anything new that must reach the terminal has to be counted
  // here. The status text is compared so that a new minute redraws an unchanged display.
  return !shown_.known || terminal_.resize_noted() || bell_pending_ || d.generation != drawn_generation_ ||
         status_now() != shown_.status;
}

void HostScreen::write_all(const std::string& bytes) {
  if (dead_ || bytes.empty()) return;
  if (!WriteAll(out_fd_, bytes, kTerminalRoomMs)) dead_ = true;  // the terminal is gone: stop drawing
}

void HostScreen::draw(const VirtualDisplay& d) {
  last_cursor_row_ = d.row;
  // The wake-up has done its work once a draw comes; the flag says what to do.
  terminal_.drain_wake();
  if (!started_ || suspended_ || dead_) return;
  if (terminal_.take_resize()) {
    measure();
    // take_resize() has used up the resize mark, so stale() would miss the resize without this.
    shown_.known = false;
  }
  if (!stale(d)) return;
  if (!shown_.known) {
    size_.note.clear();
    if (size_.rows < kRows || size_.columns < kColumns) {
      size_.note = program_ + " needs 80x25: this terminal is " + std::to_string(size_.columns) + "x" +
                   std::to_string(size_.rows) + ", showing what fits";
      // Cut to one column less than the terminal has: 39 characters on a 40-column one.
      size_.note.resize(std::min<size_t>(size_.note.size(), static_cast<size_t>(std::max(size_.columns - 1, 0))));
    }
  }
  size_.status = status_now();
  Frame frame = WriteFrame(texts_, size_, shown_, d, bell_pending_);
  bell_pending_ = false;
  write_all(frame.bytes);
  shown_ = frame.shown;
  drawn_generation_ = d.generation;
}

}  // namespace dorvane
