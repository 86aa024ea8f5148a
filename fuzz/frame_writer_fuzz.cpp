// The frame writer under any displays, on any terminal it can be given. The
// input picks the terminal (UTF-8 or not, erase, repeat, line drawing, 8 or
// 16 colours, a last cell that scrolls, a cursor address of its own, a size
// down to one that shows part of the display) and then changes to cells,
// runs and rows, the cursor and its visibility, and bells, cut into frames.
// Each frame's bytes go to one libvterm that has read every frame before;
// checked after each:
// - every visible cell shows the display's glyph, colours, blink and bold;
// - the cursor stands where the display has it, shown or hidden as it is;
// - a bell rings once with the frame that carries it, never otherwise;
// - a frame written again from what the last one left sends nothing;
// - on a small terminal the row below the visible part says so.
// Built from the writer's own sources with libvterm: no terminfo, no
// descriptor.
#include <vterm.h>

#include <array>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_common.h"
#include "platform/base/glyphs.h"
#include "platform/host/frame_writer.h"
#include "tests/support/expand_repeats.h"

using namespace dorvane;

namespace {

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::string_view kVt100 = "`afgijklmnopqrstuvwxyz{|}~";

// An xterm-like terminal, the rest as the first bytes say.
void Describe(FrameTerminal& t, FrameSize& size, uint8_t flags, uint8_t rows, uint8_t columns) {
  const bool utf8 = flags & 1, sixteen = flags & 8;
  t.sgr0 = "\x1b(B\x1b[m";
  t.clear = "\x1b[H\x1b[2J";
  t.cnorm = "\x1b[?12l\x1b[?25h";
  t.civis = "\x1b[?25l";
  t.bel = "\a";
  t.smacs = "\x1b(0";
  t.rmacs = "\x1b(B";
  t.rev = "\x1b[7m";
  if (flags & 32)
    t.cup = [](int r, int c) { return "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "f"; };
  RenditionTexts r;
  r.colours = sixteen ? 256 : 8;
  r.back_colour_erase = flags & 2;
  r.sgr0 = t.sgr0;
  r.bold = "\x1b[1m";
  r.blink = "\x1b[5m";
  r.rev = t.rev;
  for (int i = 0; i < 16; ++i)
    r.setaf[i] = i < 8 ? "\x1b[3" + std::to_string(i) + "m" : "\x1b[9" + std::to_string(i - 8) + "m";
  for (int i = 0; i < 8; ++i) r.setab[i] = "\x1b[4" + std::to_string(i) + "m";
  t.renditions.load(r);
  t.can_erase = t.renditions.erases_in_colour();
  // As the terminal's description would have it: repeats and line drawing only without UTF-8.
  t.can_repeat = !utf8 && (flags & 4);
  std::array<char, 128> line_drawing{};
  for (char c : kVt100) line_drawing[static_cast<uint8_t>(c)] = c;
  t.set_glyphs(utf8, !utf8 && (flags & 16), line_drawing);

  size.rows = 10 + rows % 31;        // 10 to 40
  size.columns = 40 + columns % 61;  // 40 to 100
  const bool small = size.rows < kRows || size.columns < kColumns;
  size.visible_rows = std::min(kRows, small ? std::min(size.rows - 1, kRows) : kRows);
  size.visible_columns = std::min(kColumns, size.columns);
  // libvterm is an xterm (am with xenl): its last cell never scrolls, so
  // a writer told that it does leaves that cell alone, which is checked.
  size.skip_last_cell = (flags & 64) && size.visible_rows == size.rows && size.visible_columns == size.columns;
  if (small)
    size.note = "dorvane needs 80x25: this terminal is " + std::to_string(size.columns) + "x" +
                std::to_string(size.rows) + ", showing what fits";
  size.note.resize(std::min<size_t>(size.note.size(), static_cast<size_t>(size.columns - 1)));
}

// What libvterm shows for a character of the line-drawing set.
char32_t LineDrawingShown(char c) {
  static const std::array<char32_t, 128> shown = [] {
    std::array<char32_t, 128> table{};
    VTerm* vt = vterm_new(1, 2);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (char k : kVt100) {
      const std::string bytes = std::string("\r\x1b(0") + k + "\x1b(B";
      vterm_input_write(vt, bytes.data(), bytes.size());
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
      table[static_cast<uint8_t>(k)] = cell.chars[0];
    }
    vterm_free(vt);
    return table;
  }();
  return shown[static_cast<uint8_t>(c) & 0x7F];
}

struct Emulator {
  VTerm* vt;
  VTermScreen* screen;
  VTermScreenCallbacks callbacks{};
  bool cursor_visible = true;
  int bells = 0;

  Emulator(int rows, int columns) : vt(vterm_new(rows, columns)) {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursor_visible = value->boolean;
      return 1;
    };
    callbacks.bell = [](void* user) {
      ++static_cast<Emulator*>(user)->bells;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  void feed(const std::string& bytes) {
    const std::string fed = dorvane::testing::ExpandRepeats(bytes);
    vterm_input_write(vt, fed.data(), fed.size());
  }
  VTermScreenCell cell(int r, int c) const {
    VTermScreenCell v{};
    vterm_screen_get_cell(screen, VTermPos{r, c}, &v);
    return v;
  }
};

void CheckShown(const FrameTerminal& t, const FrameSize& size, bool sixteen_colours, const VirtualDisplay& d,
                const Emulator& e, int frame) {
  for (int r = 0; r < size.visible_rows; ++r) {
    for (int c = 0; c < size.visible_columns; ++c) {
      if (size.skip_last_cell && r == size.rows - 1 && c == size.columns - 1) continue;
      const Cell cell = d.at(r + 1, c + 1);
      const VTermScreenCell v = e.cell(r, c);
      char32_t want;
      if (t.glyph_acs[cell.ch]) {
        want = LineDrawingShown(t.glyph_text[cell.ch][0]);
      } else if (t.glyph_text[cell.ch].size() == 1) {
        want = static_cast<uint8_t>(t.glyph_text[cell.ch][0]);
      } else {
        want = kCp437Glyphs[cell.ch];
      }
      if (want == 0) want = U' ';
      const char32_t got = v.chars[0] == 0 ? U' ' : v.chars[0];
      FUZZ_CHECK(want == got, "frame %d, %d;%d: byte %d shown as U+%X, not U+%X", frame, r + 1, c + 1, cell.ch,
                 static_cast<unsigned>(got), static_cast<unsigned>(want));
      auto index = [](const VTermColor& k) { return VTERM_COLOR_IS_INDEXED(&k) ? k.indexed.idx : -1; };
      const int bg = kAnsi[(cell.attr >> 4) & 7];
      FUZZ_CHECK(index(v.bg) == bg, "frame %d, %d;%d: attr %d on background %d", frame, r + 1, c + 1, cell.attr,
                 index(v.bg));
      if (want == U' ') continue;  // a blank shows no foreground
      const bool bright = cell.attr & 0x08;
      const int fg = kAnsi[cell.attr & 7] + (bright && sixteen_colours ? 8 : 0);
      FUZZ_CHECK(index(v.fg) == fg, "frame %d, %d;%d: attr %d in foreground %d", frame, r + 1, c + 1, cell.attr,
                 index(v.fg));
      FUZZ_CHECK(bool(v.attrs.blink) == bool(cell.attr & 0x80), "frame %d, %d;%d: blink", frame, r + 1, c + 1);
      FUZZ_CHECK(bool(v.attrs.bold) == (bright && !sixteen_colours), "frame %d, %d;%d: bold", frame, r + 1, c + 1);
    }
  }
  if (d.row <= size.visible_rows && d.column <= size.visible_columns) {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(e.vt), &cursor);
    FUZZ_CHECK(cursor.row == d.row - 1 && cursor.col == d.column - 1, "frame %d: cursor %d;%d, not %d;%d", frame,
               cursor.row + 1, cursor.col + 1, d.row, d.column);
  }
  FUZZ_CHECK(e.cursor_visible == d.cursor_shown, "frame %d: cursor %s", frame, d.cursor_shown ? "hidden" : "shown");
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  int below(int n) { return next() % n; }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Input in(data, size);
  FrameTerminal t;
  FrameSize frame_size;
  const uint8_t flags = in.next(), rows = in.next(), columns = in.next();
  Describe(t, frame_size, flags, rows, columns);
  Emulator e(frame_size.rows, frame_size.columns);
  VirtualDisplay d;
  ShownFrame shown;
  bool bell = false;
  int frame = 0;

  auto draw = [&] {
    Frame f = WriteFrame(t, frame_size, shown, d, bell);
    const int bells = e.bells;
    e.feed(f.bytes);
    FUZZ_CHECK(e.bells - bells == (bell ? 1 : 0), "frame %d rang %d bells", frame, e.bells - bells);
    if (frame == 0 && !frame_size.note.empty()) {
      for (size_t c = 0; c < frame_size.note.size(); ++c) {
        const VTermScreenCell v = e.cell(frame_size.visible_rows, static_cast<int>(c));
        FUZZ_CHECK(v.chars[0] == static_cast<uint8_t>(frame_size.note[c]), "the size note, column %zu", c + 1);
      }
    }
    CheckShown(t, frame_size, flags & 8, d, e, frame);
    const Frame again = WriteFrame(t, frame_size, f.shown, d, false);
    FUZZ_CHECK(again.bytes.empty(), "frame %d written again sends %zu bytes", frame, again.bytes.size());
    shown = f.shown;
    bell = false;
    ++frame;
  };

  while (!in.empty()) {
    switch (in.below(8)) {
      case 0: {  // one cell
        const int r = in.below(kRows), c = in.below(kColumns);
        d.at(r + 1, c + 1) = Cell{in.next(), in.next()};
        break;
      }
      case 1: {  // a run of one cell, as blanks and rules are
        const int r = in.below(kRows), c = in.below(kColumns), n = 1 + in.below(kColumns);
        const Cell cell{in.next(), in.next()};
        for (int k = c; k < std::min(kColumns, c + n); ++k) d.at(r + 1, k + 1) = cell;
        break;
      }
      case 2:
        d.row = 1 + in.below(kRows);
        d.column = 1 + in.below(kColumns);
        break;
      case 3: d.cursor_shown = !d.cursor_shown; break;
      case 4: draw(); break;
      case 5: {  // a screen cleared
        const Cell cell{' ', in.next()};
        for (auto& row : d.slots) row.fill(cell);
        break;
      }
      case 6: bell = true; break;
      default: {  // a row copied, as a scroll moves them
        const int from = in.below(kRows), to = in.below(kRows);
        d.row_cells(to + 1) = d.row_cells(from + 1);
        break;
      }
    }
    ++d.generation;
  }
  draw();
  return 0;
}
