#pragma once
// The prebuilt menus and the help screens.
#include <vector>

#include "startup/shared/session.h"

namespace dorvane {

// Builds TradingMenu and StealingMenu (once, at start-up, after TitleBar).
void BuildMenus(Session& s);
// Writes the menu's lines up to the first empty one, no line ends.
void ShowMenu(Session& s, const std::vector<Text>& menu);
// F9 and Alt-Z: both end by showing the main screen.
[[noreturn]] void PortHelpScreen(Session& s);
[[noreturn]] void KeyCommandScreen(Session& s);

}  // namespace dorvane
