#include "platform/host/host_screen.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/glyphs.h"
#include "platform/host/terminfo.h"

namespace dorvane {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;  // a terminal that takes nothing for a second is gone
    } else {
      return false;
    }
  }
  return true;
}

// The cursor address of nearly every terminal, written without terminfo's
// parameter machine; any other form goes through it.
constexpr std::string_view kAnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";
// Erasing and repeating as xterm writes them, the only forms used.
constexpr std::string_view kAnsiErase = "\x1b[%p1%dX";
constexpr std::string_view kAnsiRepeat = "%p1%c\x1b[%p2%{1}%-%db";

// A run shorter than this costs less written out than erased or repeated
// (an erase in mid-row also needs the cursor moved past it).
constexpr int kShortestEraseAtEnd = 6, kShortestErase = 12;
constexpr size_t kLongestRepeatSaving = 5;  // bytes of "\x1b[NNb"

void AppendNumber(std::string& out, int n) {
  char digits[12];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) out += digits[--k];
}

}  // namespace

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

HostScreen::HostScreen(int in_fd, int out_fd) : out_fd_(out_fd), terminal_(in_fd, out_fd) {}

HostScreen::~HostScreen() { shutdown(last_cursor_row_); }

bool HostScreen::start(std::string* reason) {
  if (started_) return true;
  HostTerminalCheck check = CheckHostTerminal(out_fd_);
  if (!check.usable) {
    if (reason) *reason = check.reason;
    return false;
  }
  utf8_ = HostLocaleIsUtf8();
  load_capabilities();
  terminal_.watch_resizes();
  measure();
  started_ = true;
  suspended_ = false;
  dead_ = false;
  full_redraw_ = true;
  take_terminal(sgr0_ + clear_);
  return true;
}

void HostScreen::load_capabilities() {
  sgr0_ = terminfo::String("sgr0");
  clear_ = terminfo::String("clear");
  if (clear_.empty()) clear_ = terminfo::Parameterized("cup", 0, 0) + terminfo::String("ed");
  smkx_ = terminfo::String("smkx");
  rmkx_ = terminfo::String("rmkx");
  cnorm_ = terminfo::String("cnorm");
  civis_ = terminfo::String("civis");
  bel_ = terminfo::String("bel");
  if (bel_.empty()) bel_ = "\a";
  ansi_cup_ = terminfo::String("cup") == kAnsiCursorAddress;
  renditions_.load();
  can_erase_ = renditions_.erases_in_colour() && terminfo::String("ech") == kAnsiErase;
  // Repeats only without UTF-8, as ncurses does: many terminals that take
  // xterm's entry repeat nothing beyond ASCII (tmux 3.3 among them).
  can_repeat_ = !utf8_ && terminfo::String("rep") == kAnsiRepeat;

  // Without UTF-8, lines come from the terminal's own line-drawing set.
  smacs_ = terminfo::String("smacs");
  rmacs_ = terminfo::String("rmacs");
  const std::string acsc = terminfo::String("acsc");
  std::array<char, 128> line_drawing{};
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    line_drawing[static_cast<uint8_t>(acsc[i]) & 0x7F] = acsc[i + 1];
  }
  acs_ = !utf8_ && !smacs_.empty() && !acsc.empty();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    glyph_acs_[b] = false;
    if (utf8_) {
      glyph_text_[b] = GlyphUtf8(byte);
      continue;
    }
    const char vt100 = Vt100LineDrawing(byte);
    if (acs_ && vt100 && line_drawing[static_cast<uint8_t>(vt100)]) {
      single_glyph_[b] = line_drawing[static_cast<uint8_t>(vt100)];
      glyph_acs_[b] = true;
    } else {
      single_glyph_[b] = AsciiLookalike(byte);
    }
    glyph_text_[b] = std::string_view(&single_glyph_[b], 1);
  }
}

void HostScreen::measure() {
  const TerminalSize size = terminal_.size({kRows, kColumns});
  term_rows_ = size.rows;
  term_columns_ = size.columns;
  const bool small = term_rows_ < kRows || term_columns_ < kColumns;
  // A small terminal keeps one row under what fits for saying so.
  visible_rows_ = std::min(kRows, small ? std::min(term_rows_ - 1, kRows) : kRows);
  visible_rows_ = std::max(visible_rows_, 0);
  visible_columns_ = std::min(kColumns, term_columns_);
  skip_last_cell_ = terminfo::Flag("am") && !terminfo::Flag("xenl") && visible_rows_ == term_rows_ &&
                    visible_columns_ == term_columns_;
  arm_emergency(std::min(term_rows_, visible_rows_ + (small ? 1 : 0)));
}

void HostScreen::take_terminal(const std::string& then) {
  terminal_.enter_raw_mode();
  // Some terminals must be told which set is the line-drawing one (enacs).
  write_all(smkx_ + (acs_ ? terminfo::String("enacs") : std::string()) + then);
}

void HostScreen::arm_emergency(int bottom_row) {
  terminal_.set_emergency_text(rmacs_ + sgr0_ + terminfo::Parameterized("cup", std::max(bottom_row - 1, 0), 0) +
                               "\n" + rmkx_ + cnorm_);
}

void HostScreen::give_back_terminal(int cursor_row) {
  std::string out;
  if (in_acs_) out += rmacs_;
  in_acs_ = false;
  out += sgr0_;
  const int row = std::clamp(cursor_row, 1, std::max(1, term_rows_));
  append_cup(out, row - 1, 0);
  out += "\n";
  out += rmkx_;
  out += cnorm_;
  cursor_hidden_ = false;
  write_all(out);
  terminal_.restore_modes();
  current_attr_ = -1;
  cursor_r_ = cursor_c_ = -1;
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
  measure();
  full_redraw_ = true;
}

void HostScreen::shutdown(int cursor_row) {
  if (!started_) return;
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
  return full_redraw_ || terminal_.resize_noted() || bell_pending_ || d.generation != drawn_generation_;
}

void HostScreen::write_all(const std::string& bytes) {
  if (dead_ || bytes.empty()) return;
  if (!WriteAll(out_fd_, bytes)) dead_ = true;  // the terminal is gone: stop drawing
}

void HostScreen::append_attr(std::string& out, int attr) {
  if (attr == current_attr_) return;
  if (in_acs_ && renditions_.starts_over(current_attr_, attr)) {
    out += rmacs_;
    in_acs_ = false;
  }
  renditions_.append_change(out, current_attr_, attr);
  current_attr_ = attr;
}

void HostScreen::append_cell(std::string& out, const Cell& cell) {
  append_attr(out, cell.attr);
  const bool acs = glyph_acs_[cell.ch];
  if (acs != in_acs_) {
    out += acs ? smacs_ : rmacs_;
    in_acs_ = acs;
  }
  out += glyph_text_[cell.ch];
}

int HostScreen::append_run(std::string& out, int r, int c, const std::array<Cell, kColumns>& row) {
  const Cell cell = row[c];
  const bool blank = (cell.ch == ' ' || cell.ch == 0) && glyph_text_[cell.ch] == " " && !glyph_acs_[cell.ch];
  const bool erasable = can_erase_ && blank, repeatable = can_repeat_ && !glyph_acs_[cell.ch];
  if (!erasable && !repeatable) return 0;  // a cell drawn on its own needs no look ahead
  int end = c + 1;
  while (end < visible_columns_ && row[end] == cell) ++end;
  if (erasable && end - c >= (end == visible_columns_ ? kShortestEraseAtEnd : kShortestErase)) {
    // Erasing leaves the cursor where it is, and scrolls nothing even in
    // the bottom-right cell.
    if (cursor_r_ != r || cursor_c_ != c) append_cup(out, r, c);
    append_attr(out, cell.attr);
    out += "\x1b[";
    AppendNumber(out, end - c);
    out += 'X';
    cursor_r_ = r;
    cursor_c_ = c;
    return end - c;
  }
  if (skip_last_cell_ && r == term_rows_ - 1 && end == term_columns_) --end;
  const int n = end - c;
  if (!repeatable || n < 2 || (n - 1) * glyph_text_[cell.ch].size() <= kLongestRepeatSaving) return 0;
  if (cursor_r_ != r || cursor_c_ != c) append_cup(out, r, c);
  append_cell(out, cell);
  out += "\x1b[";
  AppendNumber(out, n - 1);
  out += 'b';
  cursor_r_ = r;
  cursor_c_ = end;
  if (cursor_c_ >= term_columns_) cursor_r_ = -1;
  return n;
}

void HostScreen::append_cup(std::string& out, int row, int column) {
  if (!ansi_cup_) {
    out += terminfo::Parameterized("cup", row, column);
    return;
  }
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

void HostScreen::append_size_note(std::string& out) {
  if (term_rows_ >= kRows && term_columns_ >= kColumns) return;
  std::string note = program_ + " needs 80x25: this terminal is " + std::to_string(term_columns_) + "x" +
                     std::to_string(term_rows_) + ", showing what fits";
  note.resize(std::min<size_t>(note.size(), static_cast<size_t>(std::max(term_columns_ - 1, 0))));
  append_cup(out, visible_rows_, 0);
  out += sgr0_ + terminfo::String("rev") + note + sgr0_;
  current_attr_ = -1;
  cursor_r_ = -1;
}

void HostScreen::draw(const VirtualDisplay& d) {
  last_cursor_row_ = d.row;
  // The wake-up has done its work once a draw comes; the flag says what to do.
  terminal_.drain_wake();
  if (!started_ || suspended_ || dead_) return;
  if (terminal_.take_resize()) {
    measure();
    full_redraw_ = true;
  }
  if (!stale(d)) return;
  std::string out;
  if (full_redraw_) {
    out += sgr0_ + clear_;
    in_acs_ = false;
    current_attr_ = -1;
    cursor_r_ = cursor_c_ = 0;
    append_size_note(out);
  }
  for (int r = 0; r < visible_rows_; ++r) {
    const auto& row = d.cells[r];
    auto& shown = shown_[r];
    const bool bottom_right_scrolls = skip_last_cell_ && r == term_rows_ - 1;
    for (int c = 0; c < visible_columns_;) {
      const Cell& cell = row[c];
      if (!full_redraw_ && shown[c] == cell) {
        ++c;
        continue;
      }
      if (const int n = append_run(out, r, c, row); n > 0) {
        std::fill(shown.begin() + c, shown.begin() + c + n, cell);
        c += n;
        continue;
      }
      shown[c] = cell;
      if (bottom_right_scrolls && c == term_columns_ - 1) break;
      if (cursor_r_ != r || cursor_c_ != c) append_cup(out, r, c);
      append_cell(out, cell);
      cursor_r_ = r;
      cursor_c_ = c + 1;
      if (cursor_c_ >= term_columns_) cursor_r_ = -1;  // where a full line leaves it varies
      ++c;
    }
  }
  if (in_acs_) out += rmacs_;
  in_acs_ = false;
  if (d.row <= visible_rows_ && d.column <= visible_columns_ &&
      (cursor_r_ != d.row - 1 || cursor_c_ != d.column - 1)) {
    append_cup(out, d.row - 1, d.column - 1);
    cursor_r_ = d.row - 1;
    cursor_c_ = d.column - 1;
  }
  if (d.cursor_shown == cursor_hidden_ && !civis_.empty()) {
    out += d.cursor_shown ? cnorm_ : civis_;
    cursor_hidden_ = !d.cursor_shown;
  }
  if (bell_pending_) out += bel_;
  bell_pending_ = false;
  write_all(out);
  drawn_generation_ = d.generation;
  full_redraw_ = false;
}

}  // namespace dorvane
