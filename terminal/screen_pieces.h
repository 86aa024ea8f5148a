#pragma once
// The pieces the system's own screens are made of: framed white panels and
// blue bars, each 80 visible columns. E is EscPrefix.
#include "platform/base/text.h"

namespace dorvane {

Text TopEdge(const Text& E);
// A framed line around a 76-column content.
Text Framed(const Text& E, const Text& content);
Text BottomEdge(const Text& E);
Text BlueBar(const Text& E);
// The menus' yellow "-=" rule, the content of a framed line.
Text MenuRule(const Text& E);
// E + row ";" column "H".
Text At(const Text& E, int row, int column);

}  // namespace dorvane
