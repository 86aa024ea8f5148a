/*
 * Feeds EditField keys through a Rig and checks what it leaves behind: the text in MatchedText,
 * the ending key in PendingKey, and what was drawn. A parameter table covers the typing rules,
 * while the separate tests compare exact escape sequences or the display's cells after Enter and
 * Esc. In the last test, text arrives on the line during editing and must stay queued there.
 */
#include <gtest/gtest.h>

#include "dialogue/field_editor.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

const std::string kShade = "\xb0", kBlock = "\xdb";
const std::string kLeftArrow = Ext(75);

struct KeyCase {
  const char* name;
  int width;
  std::vector<std::string> keys;
  std::string matched;
  std::string pending;  // the key left in PendingKey
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a failing parameter by
// its name.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class FieldKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FieldKeys, GiveTheTextAndTheEndingKey) {
  const KeyCase& c = GetParam();
  Rig rig;
  // The leftover value makes the empty-result cases count: Enter on an empty field and Esc both
  // have to replace it with "".
  rig.s.MatchedText = "stale";
  for (const std::string& key : c.keys) rig.keys->push(key);
  ASSERT_EQ(rig.run([&] { EditField(rig.s, 3, 32, c.width); }).ending, Ending::Returned);
  EXPECT_EQ(rig.s.MatchedText, c.matched);
  EXPECT_EQ(rig.s.PendingKey, c.pending);
  // Typed keys are for the field alone, so none of them may go out on the line.
  EXPECT_EQ(rig.sent, "");
}

// In the Backspace case a, b loses b, c is added, Left Arrow removes c again, and d gives "ad".
// The names double as test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, FieldKeys,
    ::testing::Values(
        KeyCase{"Enter", 6, {"a", "B", "1", "\r"}, "aB1", "\r"}, KeyCase{"EnterOnEmptyField", 6, {"\r"}, "", "\r"},
        KeyCase{"EscDropsTheText", 6, {"a", "b", "\x1b"}, "", "\x1b"},
        KeyCase{"BackspaceAndLeftArrowRemoveTheLast", 6, {"a", "b", "\b", "c", kLeftArrow, "d", "\r"}, "ad", "\r"},
        KeyCase{"BackspaceOnEmptyFieldDoesNothing", 6, {"\b", kLeftArrow, "x", "\r"}, "x", "\r"},
        KeyCase{"NothingBeyondTheWidth", 1, {"7", "8", "9", "\r"}, "7", "\r"},
        KeyCase{"ControlCodesRefusedHighCodesAccepted",
                6,
                {"\t", "\x01", "\x1f", "\x80", " ", "\xff", "\x7f", "\r"},
                "\x80 \xff\x7f",
                "\r"},
        KeyCase{"OtherExtendedKeysIgnored", 6, {Ext(59), Ext(77), Ext(33), "z", "\r"}, "z", "\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldEditor, DrawsTheFieldCursorAndTypedCharacters) {
  Rig rig;
  for (const char* key : {"a", "b", "\b", "\r"}) rig.keys->push(key);
  rig.run([&] { EditField(rig.s, 9, 42, 4); });
  // With width 4 the shade covers columns 42 to 46. Typing a and b moves the cursor to 44,
  // Backspace shades 44 again and puts the cursor on 43, and Enter blanks 43 to 46.
  EXPECT_EQ(rig.take_screen_bytes(), "\x1b[9;42H\x1b[1;37;44m" + std::string(5, '\xb0') +
                                         "\r\n"  // width + 1 shaded cells
                                         "\x1b[9;42H\x1b[1;5;37;44m" +
                                         kBlock +  // cursor
                                         "\x1b[9;42H\x1b[0;1;37;44ma" + "\x1b[9;43H\x1b[1;5;37;44m" + kBlock +
                                         "\x1b[9;43H\x1b[0;1;37;44mb" + "\x1b[9;44H\x1b[1;5;37;44m" + kBlock +
                                         "\x1b[9;44H\x1b[0;1;37;44m" + kShade +  // Backspace
                                         "\x1b[9;43H\x1b[1;5;37;44m" + kBlock + "\x1b[9;43H\x1b[0;1;37;44m" +
                                         "    " +  // Enter: 4 - 1 + 1 blanks
                                         "\x1b[0;37;40m\r\n");
}

TEST(FieldEditor, EscLeavesTheFieldAsItIs) {
  Rig rig;
  for (const char* key : {"q", "\x1b"}) rig.keys->push(key);
  rig.run([&] { EditField(rig.s, 3, 32, 6); });
  std::string bytes = rig.take_screen_bytes();
  // After q the cursor stands in column 33. Esc adds only the colour reset: no blanks over the
  // field and no line end, unlike Enter.
  const std::string tail = "\x1b[3;33H\x1b[1;5;37;44m" + kBlock + "\x1b[0;37;40m";
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST(FieldEditor, ScreenCellsAfterEnter) {
  Rig rig;
  for (const char* key : {"1", "2", "\r"}) rig.keys->push(key);
  rig.run([&] { EditField(rig.s, 9, 68, 3); });
  const VirtualDisplay& d = rig.p.console.display();
  // The string counts from 0 and the screen from 1, so index 67 is column 68. Four cells are the
  // width of 3 plus the cursor's extra one.
  EXPECT_EQ(rig.row(9).substr(67, 4), "12  ");  // the cursor cell and the rest of the field blanked
  EXPECT_EQ(d.at(9, 68).attr, 0x1F);            // bright white on blue
  EXPECT_EQ(d.at(9, 70).attr, 0x1F);
}

TEST(FieldEditor, ScreenCellsAfterEscKeepTheBlinkingCursor) {
  Rig rig;
  for (const char* key : {"a", "\x1b"}) rig.keys->push(key);
  rig.run([&] { EditField(rig.s, 3, 32, 6); });
  const VirtualDisplay& d = rig.p.console.display();
  // Width 6 gives seven cells: the a, the cursor block and five shaded cells.
  EXPECT_EQ(rig.row(3).substr(31, 7), "a\xdb\xb0\xb0\xb0\xb0\xb0");
  // 0x9F is the field's 0x1F with the blink bit 0x80 added.
  EXPECT_EQ(d.at(3, 33).attr, 0x9F);  // blinking bright white on blue
}

TEST(FieldEditor, TextFromTheGameWaitsOnTheLine) {
  Rig rig;
  rig.later([&] {
    // The text arrives ahead of both keys, so it is already waiting on the line when the editor
    // takes x and Enter.
    rig.line->arrive("game text");
    rig.keys->push("x");
    rig.keys->push("\r");
  });
  rig.run([&] { EditField(rig.s, 3, 32, 6); });
  EXPECT_EQ(rig.s.MatchedText, "x");
  EXPECT_TRUE(rig.line->has_chunks());
  EXPECT_EQ(rig.p.console.transcript().find("game text"), std::string::npos);
}

}  // namespace
}  // namespace dorvane::testing
