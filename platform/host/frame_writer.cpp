/*
 * Turns a display into terminal output by walking its visible cells, skipping those the terminal
 * already shows and writing the rest as erases, repeats or single glyphs. WriteFrame copies the
 * last ShownFrame, and the Writer updates that copy along with the bytes it appends, so cursor
 * moves and attribute changes go out only when the copy calls for them. The glyph tables must be
 * filled, as set_glyphs does, before a frame is written.
 */
#include "platform/host/frame_writer.h"

#include <algorithm>

#include "platform/base/glyphs.h"

namespace dorvane {

namespace {

// A run shorter than this costs less written out than erased or repeated
// (an erase in mid-row also needs the cursor moved past it).
constexpr int kShortestEraseAtEnd = 6, kShortestErase = 12;
constexpr size_t kLongestRepeatSaving = 5;  // bytes of "\x1b[NNb"

// Digits come out lowest first and are then written in reverse; n must not be negative, and 0
// gives "0".
void AppendNumber(std::string& out, int n) {
  char digits[12];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (k > 0) out += digits[--k];
}

class Writer {
 public:
  Writer(const FrameTerminal& t, const FrameSize& size, ShownFrame& f, std::string& out)
      : t_(t), size_(size), f_(f), out_(out) {}

  void frame(const VirtualDisplay& d, bool bell);

 private:
  void append_attr(int attr);
  void append_cell(const Cell& cell);
  // Draws the run of cells equal to row[c] from column c as one erase or
  // one repeat when that is shorter; the number of cells drawn, 0 if not.
  int append_run(int r, int c, const std::array<Cell, kColumns>& row);
  void append_cup(int row, int column) { AppendCursorAddress(t_, out_, row, column); }

  const FrameTerminal& t_;
  const FrameSize& size_;
  ShownFrame& f_;
  std::string& out_;
  // Starts false because every frame ends in the normal character set.
  bool in_acs_ = false;
};

void Writer::append_attr(int attr) {
  if (attr == f_.attr) return;
  // Leaving the line-drawing set before a change that starts over keeps in_acs_ in step with the
  // terminal; append_cell enters it again when the glyph needs it.
  if (in_acs_ && t_.renditions.starts_over(f_.attr, attr)) {
    out_ += t_.rmacs;
    in_acs_ = false;
  }
  t_.renditions.append_change(out_, f_.attr, attr);
  f_.attr = attr;
}

void Writer::append_cell(const Cell& cell) {
  append_attr(cell.attr);
  const bool acs = t_.glyph_acs[cell.ch];
  if (acs != in_acs_) {
    out_ += acs ? t_.smacs : t_.rmacs;
    in_acs_ = acs;
  }
  out_ += t_.glyph_text[cell.ch];
}

int Writer::append_run(int r, int c, const std::array<Cell, kColumns>& row) {
  const Cell cell = row[c];
  // An erase leaves only background, so a cell counts as blank only when its glyph is a plain
  // space.
  const bool blank = (cell.ch == ' ' || cell.ch == 0) && t_.glyph_text[cell.ch] == " " && !t_.glyph_acs[cell.ch];
  const bool erasable = t_.can_erase && blank, repeatable = t_.can_repeat && !t_.glyph_acs[cell.ch];
  if (!erasable && !repeatable) return 0;  // a cell drawn on its own needs no look ahead
  int end = c + 1;
  while (end < size_.visible_columns && row[end] == cell) ++end;
  // With 80 columns visible, six blanks in columns 74 to 79 are erased, but six in mid-row are
  // not.
  if (erasable && end - c >= (end == size_.visible_columns ? kShortestEraseAtEnd : kShortestErase)) {
    // Erasing leaves the cursor where it is, and scrolls nothing even in
    // the bottom-right cell.
    if (f_.cursor_row != r || f_.cursor_column != c) append_cup(r, c);
    append_attr(cell.attr);
    out_ += "\x1b[";
    AppendNumber(out_, end - c);
    out_ += 'X';
    f_.cursor_row = r;
    f_.cursor_column = c;
    return end - c;
  }
  // A repeat reaching the bottom-right cell would scroll the screen, so it stops one short and
  // leaves that cell to frame().
  if (size_.skip_last_cell && r == size_.rows - 1 && end == size_.columns) --end;
  const int n = end - c;
  // The first cell is written and the repeat supplies the other n - 1. For a one-byte glyph, six
  // cells replace only 5 bytes and are refused, while seven pass; a three-byte glyph passes from
  // three cells on.
  if (!repeatable || n < 2 || (n - 1) * t_.glyph_text[cell.ch].size() <= kLongestRepeatSaving) return 0;
  if (f_.cursor_row != r || f_.cursor_column != c) append_cup(r, c);
  append_cell(cell);
  out_ += "\x1b[";
  AppendNumber(out_, n - 1);
  out_ += 'b';
  f_.cursor_row = r;
  f_.cursor_column = end;
  if (f_.cursor_column >= size_.columns) f_.cursor_row = -1;
  return n;
}

void Writer::frame(const VirtualDisplay& d, bool bell) {
  const bool whole = !f_.known;
  if (whole) {
    out_ += t_.sgr0;
    out_ += t_.clear;
    f_.attr = -1;
    f_.cursor_row = f_.cursor_column = 0;
    if (!size_.note.empty()) {
      append_cup(size_.visible_rows, 0);
      out_ += t_.sgr0 + t_.rev + size_.note + t_.sgr0;
      f_.cursor_row = -1;
    }
  }
  for (int r = 0; r < size_.visible_rows; ++r) {
    const auto& row = d.row_cells(r + 1);
    auto& shown = f_.cells[r];
    const bool bottom_right_scrolls = size_.skip_last_cell && r == size_.rows - 1;
    for (int c = 0; c < size_.visible_columns;) {
      const Cell& cell = row[c];
      if (!whole && shown[c] == cell) {
        ++c;
        continue;
      }
      if (const int n = append_run(r, c, row); n > 0) {
        // The whole run is recorded, including cells that already matched, since append_run looks
        // only at the new row.
        std::fill(shown.begin() + c, shown.begin() + c + n, cell);
        c += n;
        continue;
      }
      shown[c] = cell;
      // The cell is recorded as shown though not written, so later frames pass over it until it
      // changes.
      if (bottom_right_scrolls && c == size_.columns - 1) break;
      if (f_.cursor_row != r || f_.cursor_column != c) append_cup(r, c);
      append_cell(cell);
      f_.cursor_row = r;
      f_.cursor_column = c + 1;
      if (f_.cursor_column >= size_.columns) f_.cursor_row = -1;  // where a full line leaves it varies
      ++c;
    }
  }
  // Done before the status text, which would otherwise be drawn from the line-drawing set.
  if (in_acs_) out_ += t_.rmacs;
  in_acs_ = false;
  if (whole || size_.status != f_.status) {
    // The note uses the same row, so while there is one the status is recorded but not drawn.
    if (!size_.status.empty() && size_.note.empty()) {
      append_cup(size_.visible_rows, 0);
      out_ += t_.sgr0 + t_.rev + size_.status + t_.sgr0;
      // The text went out without append_attr, so the next cell must set its attribute afresh.
      f_.attr = -1;
      f_.cursor_row = -1;
    }
    f_.status = size_.status;
  }
  // The display's cursor counts from 1, the shown one from 0. A cursor outside the visible part is
  // not followed.
  if (d.row <= size_.visible_rows && d.column <= size_.visible_columns &&
      (f_.cursor_row != d.row - 1 || f_.cursor_column != d.column - 1)) {
    append_cup(d.row - 1, d.column - 1);
    f_.cursor_row = d.row - 1;
    f_.cursor_column = d.column - 1;
  }
  // The two flags have opposite senses, so equal values mean the terminal's cursor has to change.
  if (d.cursor_shown == f_.cursor_hidden && !t_.civis.empty()) {
    out_ += d.cursor_shown ? t_.cnorm : t_.civis;
    f_.cursor_hidden = !d.cursor_shown;
  }
  if (bell) out_ += t_.bel;
  f_.known = true;
}

}  // namespace

void FrameTerminal::set_glyphs(bool utf8, bool acs, const std::array<char, 128>& line_drawing) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    glyph_acs[b] = false;
    if (utf8) {
      glyph_text[b] = GlyphUtf8(byte);
      continue;
    }
    const char vt100 = Vt100LineDrawing(byte);
    // A 0 from either lookup means there is no line glyph to use, and the byte falls back to its
    // ASCII look-alike.
    if (acs && vt100 && line_drawing[static_cast<uint8_t>(vt100)]) {
      single_glyph[b] = line_drawing[static_cast<uint8_t>(vt100)];
      glyph_acs[b] = true;
    } else {
      single_glyph[b] = AsciiLookalike(byte);
    }
    glyph_text[b] = std::string_view(&single_glyph[b], 1);
  }
}

Frame WriteFrame(const FrameTerminal& t, const FrameSize& size, const ShownFrame& last, const VirtualDisplay& d,
                 bool bell) {
  Frame frame{std::string(), last};
  Writer(t, size, frame.shown, frame.bytes).frame(d, bell);
  return frame;
}

void AppendCursorAddress(const FrameTerminal& t, std::string& out, int row, int column) {
  if (t.cup) {
    out += t.cup(row, column);
    return;
  }
  out += "\x1b[";
  // ANSI addresses count from 1: row 4, column 9 goes out as 5;10.
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

}  // namespace dorvane
