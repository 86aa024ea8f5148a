/*
 * Draws the input field, then edits one line in a loop: each pass paints the cursor block, waits
 * for a key and redraws only the cell that key changes. The left arrow deletes just as Backspace
 * does.
 */
#include "dialogue/field_editor.h"

#include <string>

#include "platform/base/extended_keys.h"
#include "terminal/key_wait.h"

namespace dorvane {
namespace {

constexpr char kShade = static_cast<char>(176);
constexpr char kBlock = static_cast<char>(219);
const Text kLeftArrow = ExtendedKey(scan::kLeft);

}  // namespace

void EditField(Session& s, int row, int column, int width) {
  const Text& E = s.EscPrefix;
  auto at = [&](int c) { return E + std::to_string(row) + ";" + std::to_string(c) + "H"; };

  // One cell more than `width`, so that the cursor block still has a place behind a full text.
  s.Write(at(column) + E + "1;37;44m" + Text(static_cast<size_t>(width + 1), kShade) + "\r\n");
  Text text;
  // Stays equal to column + text.size().
  int cursor = column;
  for (;;) {
    s.Write(at(cursor) + E + "1;5;37;44m" + kBlock);
    s.PendingKey.clear();
    s.PendingKey = WaitForKey(s);
    Text key = s.PendingKey == kLeftArrow ? Text("\b") : s.PendingKey;
    if (key == "\x1b") {
      s.MatchedText.clear();
      s.Write(E + "0;37;40m");  // the field stays on the screen as it is
      return;
    }
    if (key.size() > 1) continue;
    auto code = static_cast<unsigned char>(key[0]);
    if (code == '\r') {
      // Blanks from the cursor through the extra cell: with width 4 and "500" typed, 4 - 3 + 1 = 2
      // spaces.
      s.Write(at(cursor) + E + "0;1;37;44m" + Text(static_cast<size_t>(width) - text.size() + 1, ' '));
      s.MatchedText = text;
      s.Write(E + "0;37;40m" + "\r\n");
      return;
    }
    if (code == '\b') {
      if (text.empty()) continue;
      s.Write(at(cursor) + E + "0;1;37;44m" + kShade);
      --cursor;
      text.pop_back();
      continue;
    }
    if (code < 32 || static_cast<int>(text.size()) + 1 > width) continue;
    s.Write(at(cursor) + E + "0;1;37;44m" + key);
    text += key;
    ++cursor;
  }
}

}  // namespace dorvane
