/*
 * Turns a code page 437 byte into what a terminal can show: a Unicode character, its UTF-8 bytes,
 * a VT100 line-drawing character or plain ASCII. kGlyphs is the source for the exported array and
 * the UTF-8 forms, and the reverse search reads that array. The two fallbacks for lesser terminals
 * have tables of their own, indexed by byte, so a change to kGlyphs must be carried over to them
 * by hand. It is all constant data, so calls may come in any order.
 */
#include "platform/base/glyphs.h"

#include <algorithm>

namespace dorvane {

namespace {
// Laid out by hand, sixteen code points to a line.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00: the control codes as the display draws them
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20: ASCII
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80: accented letters, currency
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0: Greek and mathematics
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// Encoded when the program is compiled: nothing to build at start.
struct Utf8Glyph {
  // Not ended by a NUL: a three-byte glyph fills the array, so size must go with it.
  char bytes[3];
  uint8_t size;
};

// Stops at three bytes, which is enough while every entry of kGlyphs lies below 0x10000. U+00E9
// takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
constexpr Utf8Glyph EncodeUtf8(char32_t u) {
  if (u < 0x80) return {{static_cast<char>(u), 0, 0}, 1};
  if (u < 0x800) return {{static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
           static_cast<char>(0x80 | (u & 0x3F))},
          3};
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> out{};
  for (int b = 0; b < 256; ++b) out[b] = EncodeUtf8(kGlyphs[b]);
  return out;
}();

}  // namespace

// The header's extern declaration gives this const array external linkage; without that include it
// would be private to this unit.
const std::array<char32_t, 256> kCp437Glyphs = kGlyphs;

// The view points into the constant table, so it stays valid for the whole run.
std::string_view GlyphUtf8(uint8_t b) { return {kUtf8Glyphs[b].bytes, kUtf8Glyphs[b].size}; }

int Cp437FromUnicode(char32_t u) {
  // 0x7F is left out because its glyph is the house, not the ASCII control code; it is found by
  // the search below.
  if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
  // Starting at 0x7F keeps the glyphs of bytes 1 to 31 out of reach: the smiley gives -1, not 1.
  auto it = std::find(kCp437Glyphs.begin() + 0x7F, kCp437Glyphs.end(), u);
  return it == kCp437Glyphs.end() ? -1 : static_cast<int>(it - kCp437Glyphs.begin());
}

}  // namespace dorvane

namespace dorvane {

char Vt100LineDrawing(uint8_t b) {
  // 0xB0 to 0xDF: shades, single and double lines (both drawn single), blocks.
  static constexpr char kBoxes[] =
      "aaaxuuukkuxkjjjk"
      "mvwtqnttmlvwtqnv"
      "vwwmmllnnjl00000";
  // 48 bytes from 0xB0 to 0xDF and the closing NUL make 49, so a lost or extra character in the
  // rows stops the build.
  static_assert(sizeof kBoxes == 0xDF - 0xB0 + 2);
  // 0xC4, the single horizontal line, is index 20, the fifth character of the second row: 'q'.
  // 0xCD, the double one, is index 29 and also 'q'.
  if (b >= 0xB0 && b <= 0xDF) return kBoxes[b - 0xB0];
  switch (b) {
    case 0x04: return '`';  // diamond
    case 0x07: return '~';  // bullet
    case 0x18: return '-';  // arrows
    case 0x19: return '.';
    case 0x1A: return '+';
    case 0x1B: return ',';
    case 0x9C: return '}';  // pound
    case 0xE3: return '{';  // pi
    case 0xF1: return 'g';  // plus-minus
    case 0xF2: return 'z';  // greater or equal
    case 0xF3: return 'y';  // less or equal
    case 0xF8: return 'f';  // degree
    case 0xFE: return '0';  // square
    default: return 0;
  }
}

char AsciiLookalike(uint8_t b) {
  static constexpr char kControls[] = " OO****oooomfdd*><|!PS_|^v><L-^v";
  static constexpr char kHigh[] =
      "CueaaaaceeeiiiAA"
      "EaAooouuyOUcLYPf"
      "aiounNao?--%%!<>"
      "###|++++++|+++++"
      "++++-+++++++++=+"
      "+++++++++++#####"
      "aBGpSsutFTOd8fen"
      "=+><()/~o..vn2# ";
  // 32 and 128 characters, each with a NUL. The ranges below leave no byte without an entry.
  static_assert(sizeof kControls == 33 && sizeof kHigh == 129);
  if (b < 0x20) return kControls[b];
  if (b < 0x7F) return static_cast<char>(b);
  if (b == 0x7F) return '^';
  // 0x9C, the pound sign, is index 28: 'L'.
  return kHigh[b - 0x80];
}

}  // namespace dorvane
