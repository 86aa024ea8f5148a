#pragma once
// Code page 437 as the IBM PC display shows it: every byte is a glyph,
// control codes included (1 the smiley ... 31 the down triangle, 127 the house).
#include <array>
#include <cstdint>
#include <string_view>

namespace dorvane {

// The Unicode character shown for each byte (0 shows as a blank).
extern const std::array<char32_t, 256> kCp437Glyphs;

// The glyph of byte b encoded as UTF-8 (1 to 3 bytes).
std::string_view GlyphUtf8(uint8_t b);

// The byte whose glyph is u, or -1 when code page 437 has none. The
// printable ASCII range maps to itself; control codes are never returned.
int Cp437FromUnicode(char32_t u);

}  // namespace dorvane

namespace dorvane {

// For a terminal that cannot show Unicode: the VT100 line-drawing character
// (as terminfo's acsc names them: 'q' horizontal, 'x' vertical, 'l' upper
// left, ...) that stands for byte b, or 0 when there is none.
char Vt100LineDrawing(uint8_t b);
// A printable ASCII character that looks most like byte b's glyph.
char AsciiLookalike(uint8_t b);

}  // namespace dorvane
