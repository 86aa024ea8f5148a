// What real full-screen programs write for TERM=ansi, drawn on the console
// and by a VT terminal emulator (libvterm): the same characters in every
// cell. The recordings and how they were made: tests/fixtures/curses/.
#include <gtest/gtest.h>
#include <vterm.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/console/console.h"
#include "platform/console/display.h"

namespace dorvane {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(DORVANE_SOURCE_DIR) + "/tests/fixtures/curses/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The console draws every byte but the driver's controls as a glyph, where a
// VT terminal ignores the other C0 and C1 bytes: libvterm gets each such
// byte as a private-use character of its own, and gives it back.
constexpr uint32_t kGlyphBase = 0xE000;

bool DrawnAsGlyph(uint8_t b) {
  return b >= 0x80 || (b < 0x20 && b != 7 && b != 8 && b != 9 && b != 10 && b != 13 && b != 27);
}

std::string ForVterm(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (!DrawnAsGlyph(b)) {
      out += c;
      continue;
    }
    const uint32_t u = kGlyphBase + b;  // three bytes of UTF-8
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

class Vterm {
 public:
  Vterm() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Vterm() { vterm_free(vt_); }
  void write(std::string_view bytes) {
    const std::string mapped = ForVterm(bytes);
    vterm_input_write(vt_, mapped.data(), mapped.size());
  }
  uint8_t at(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    const uint32_t ch = cell.chars[0];
    if (ch == 0) return ' ';
    if (ch >= kGlyphBase && ch < kGlyphBase + 256) return static_cast<uint8_t>(ch - kGlyphBase);
    return ch < 0x80 ? static_cast<uint8_t>(ch) : '?';
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// The first row whose characters differ, as both show it; "" when none does.
std::string FirstDifference(const VirtualDisplay& d, const Vterm& vt) {
  for (int r = 1; r <= kRows; ++r) {
    std::string vt_row;
    for (int c = 1; c <= kColumns; ++c) vt_row += static_cast<char>(vt.at(r, c));
    if (vt_row != d.row_text(r))
      return "row " + std::to_string(r) + "\n console: " + d.row_text(r) + "\n vterm:   " + vt_row;
  }
  return "";
}

TEST(CursesStream, EveryCellAsAVtTerminalDrawsIt) {
  for (const char* name : {"nano.ans", "dialog.ans", "vim.ans"}) {
    const std::string stream = Fixture(name);
    ASSERT_FALSE(stream.empty()) << name;
    Console console;
    Vterm vt;
    // Compared at every line end the program wrote, as well as at the end.
    size_t from = 0;
    while (from < stream.size()) {
      size_t to = stream.find('\x1b', from + 1);
      if (to == std::string::npos) to = stream.size();
      console.write(std::string_view(stream).substr(from, to - from));
      vt.write(std::string_view(stream).substr(from, to - from));
      ASSERT_EQ(FirstDifference(console.display(), vt), "") << name << " after byte " << to;
      from = to;
    }
    EXPECT_EQ(console.display().row, vt.cursor().row + 1) << name;
    EXPECT_EQ(console.display().column, vt.cursor().col + 1) << name;
  }
}

}  // namespace
}  // namespace dorvane
