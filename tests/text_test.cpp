/*
 * Pins how text becomes numbers, how numbers become text, and how the string helpers count
 * positions and raise on bad arguments. Values are computed as Extended and kept as Single, and
 * the price arithmetic depends on that difference. Comparisons are exact, so a result one rounding
 * step away fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/text.h"

namespace dorvane {
namespace {

TEST(NumberOf, ReadsTheLongestDecimalPrefix) {
  struct Case {
    const char* text;
    float value;
  };
  // Blanks, tabs and line feeds before the number are skipped, but a blank after the sign leaves
  // 0. Exponents are not read, so 1E3 gives 1. Past the range of a stored value the result is
  // infinity or 0, not an error.
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"  42 turns", 42},
      {"\t\n7", 7},
      {"-3.5x", -3.5f},
      {"+2", 2},
      {"1,234", 1},
      {"1E3", 1},
      {".5", 0.5f},
      {"12.", 12},
      {"- 5", 0},
      {"0.04", 0.04f},
      {"115 ;comment", 115},
      {"1000000000000000000000000000000000000000000000000000", HUGE_VALF},
      {"0.0000000000000000000000000000000000000000000000000001", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(number_of(c.text).stored(), c.value) << c.text;
}

TEST(IntegerOf, RoundsHalfToEvenWithinTheIntegerRange) {
  struct Case {
    Extended value;
    int integer;
  };
  const Case cases[] = {
      {0.5, 0},    {1.5, 2},    {2.5, 2},   {-0.5, 0},        {-1.5, -2},         {-2.5, -2},
      {2.4999, 2}, {2.5001, 3}, {-7.6, -8}, {32767.4, 32767}, {-32768.5, -32768}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(integer_of(c.value), c.integer) << static_cast<double>(c.value);
  // The range is tested after rounding: -32768.5 above goes to the even -32768 and fits, while
  // 32767.5 goes to 32768 and must raise.
  for (Extended overflow : {Extended(32767.5), Extended(-32768.6), Extended(1e30), Extended(NAN)})
    EXPECT_THROW(integer_of(overflow), std::exception) << static_cast<double>(overflow);
}

TEST(TextOf, ClassicDecimalForm) {
  struct Case {
    Extended value;
    const char* text;
  };
  const Case cases[] = {
      {0, " 0"},       {229, " 229"}, {-7, "-7"}, {1.5, " 1.5"}, {0.5, " .5"}, {Single(1.15L), " 1.15"},
      {1e7, " 1E+07"}, {33, " 33"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.value), c.text);
}

TEST(FloatModel, StoredFactorTimesPriceIsCutBelow) {
  // The Single nearest 0.95 lies just below it, so the product is about 949.99999. Rounding that
  // product to Single before the floor would give 950.
  Single factor = Extended(95) / 100;
  EXPECT_EQ(floor(1000 * factor), 949);
  Single sell = number_of("115") / 100;
  EXPECT_EQ(floor(200 * sell), 229);
}

TEST(TextServices, ArgumentErrorsRaise) {
  EXPECT_EQ(mid("abc", 2, 1), "b");
  EXPECT_EQ(mid("abc", 5), "");
  EXPECT_EQ(left("abc", 9), "abc");
  EXPECT_EQ(right("abc", 2), "bc");
  EXPECT_EQ(find(1, "a,b,c", ","), 2);
  // The result counts from 1 at the start of the whole text, not from where the search began.
  EXPECT_EQ(find(3, "a,b,c", ","), 4);
  EXPECT_EQ(find(1, "abc", "x"), 0);
  EXPECT_THROW(left("abc", -1), std::exception);
  EXPECT_THROW(mid("abc", 0), std::exception);
  EXPECT_THROW(code(""), std::exception);
}

TEST(TextServices, WordsAsBlanksPartThem) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(words_of(""), Words{});
  EXPECT_EQ(words_of("   "), Words{});
  EXPECT_EQ(words_of("  COM2  2400 DORVANE.CFG "), (Words{"COM2", "2400", "DORVANE.CFG"}));
  EXPECT_EQ(words_of("a\tb"), Words{"a\tb"}) << "only byte 32 parts words";
}

}  // namespace
}  // namespace dorvane
