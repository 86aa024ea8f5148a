// The code page 437 glyph table, checked against glibc's own converter.
#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

#include "platform/base/glyphs.h"

namespace dorvane {
namespace {

// Converts with iconv; "" when the converter refuses.
std::string Convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string input = in;
  std::string out(16, '\0');
  char* src = input.data();
  size_t src_left = input.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "";
  out.resize(out.size() - dst_left);
  return out;
}

TEST(Glyphs, UpperHalfMatchesGlibcCp437) {
  for (int b = 128; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf32 = Convert("UTF-32LE", "CP437", byte);
    ASSERT_EQ(utf32.size(), 4u) << b;
    const char32_t expected = static_cast<uint8_t>(utf32[0]) | static_cast<uint8_t>(utf32[1]) << 8 |
                              static_cast<uint8_t>(utf32[2]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(utf32[3])) << 24;
    EXPECT_EQ(static_cast<uint32_t>(kCp437Glyphs[b]), static_cast<uint32_t>(expected)) << "byte " << b;
    // Our UTF-8 text of the glyph is what glibc reads back as that byte.
    EXPECT_EQ(Convert("CP437", "UTF-8", std::string(GlyphUtf8(static_cast<uint8_t>(b)))), byte) << "byte " << b;
  }
  for (int b = 32; b < 127; ++b) EXPECT_EQ(kCp437Glyphs[b], static_cast<char32_t>(b));
}

// Every byte but NUL has a glyph of its own, none of them a control code:
// that is what lets typed characters find their byte again.
TEST(Glyphs, EveryByteHasItsOwnVisibleGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t u = kCp437Glyphs[b];
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b;
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats a glyph";
    // A typed smiley is not Ctrl-A: control codes are never found again.
    EXPECT_EQ(Cp437FromUnicode(u), b < 32 ? -1 : b) << "byte " << b;
  }
  EXPECT_EQ(kCp437Glyphs[1], U'☺');
  EXPECT_EQ(kCp437Glyphs[31], U'▼');
  EXPECT_EQ(kCp437Glyphs[127], U'⌂');
  EXPECT_EQ(Cp437FromUnicode(U'€'), -1);
  EXPECT_EQ(Cp437FromUnicode(U'\r'), -1);
}

TEST(Glyphs, FallbacksForTerminalsWithoutUnicode) {
  for (int b = 0xB3; b <= 0xDA; ++b) EXPECT_NE(Vt100LineDrawing(static_cast<uint8_t>(b)), 0) << b;
  EXPECT_EQ(Vt100LineDrawing(0xC9), 'l');  // double upper left drawn single
  EXPECT_EQ(Vt100LineDrawing(0xBC), 'j');
  EXPECT_EQ(Vt100LineDrawing(0xCD), 'q');
  EXPECT_EQ(Vt100LineDrawing('A'), 0);
  for (int b = 0; b < 256; ++b) {
    const char c = AsciiLookalike(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
  }
  EXPECT_EQ(AsciiLookalike(0x82), 'e');
  EXPECT_EQ(AsciiLookalike('Q'), 'Q');
}

}  // namespace
}  // namespace dorvane
