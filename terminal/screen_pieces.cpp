/*
 * Composes 80-column strings for panels and bars out of code page 437 characters and colour codes;
 * nothing is written here. Bright left edges and dark right ones make the panels look raised.
 */
#include "terminal/screen_pieces.h"

#include <string>

namespace dorvane {
namespace {
const Text kVertical = chr(179), kUpperRight = chr(191), kLowerLeft = chr(192), kHorizontal = chr(196),
           kLowerRight = chr(217), kUpperLeft = chr(218), kLeftHalf = chr(221), kRightHalf = chr(222);
}  // namespace

Text TopEdge(const Text& E) {
  return E + "1;37;47m" + kLeftHalf + kUpperLeft + repeat_text(76, kHorizontal) + E + "0;34;47m" + kUpperRight + E +
         "1;30;47m" + kRightHalf;
}
// Adds two columns on each side and does not measure content: a width other than 76 would move the
// right edge.
Text Framed(const Text& E, const Text& content) {
  return E + "1;37;47m" + kLeftHalf + kVertical + content + E + "0;34;47m" + kVertical + E + "1;30;47m" + kRightHalf;
}
Text BottomEdge(const Text& E) {
  return E + "1;37;47m" + kLeftHalf + kLowerLeft + E + "0;34;47m" + repeat_text(76, kHorizontal) + kLowerRight + E +
         "1;30;47m" + kRightHalf;
}
Text BlueBar(const Text& E) { return E + "1;37;44m" + kLeftHalf + repeat_char(78, ' ') + E + "1;30;44m" + kRightHalf; }
// 19 pairs each way, 2 x 38 = 76 columns.
Text MenuRule(const Text& E) { return E + "1;33;47m" + repeat_text(19, "-=") + repeat_text(19, "=-"); }
// Rows and columns count from 1.
Text At(const Text& E, int row, int column) { return E + std::to_string(row) + ";" + std::to_string(column) + "H"; }

}  // namespace dorvane
