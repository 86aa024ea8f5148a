#pragma once
// The macro screen of the setup tool: the texts of Shift-, Ctrl- and
// Alt-F1..F10 in DORVANE.MAC, ten to a page, changed one at a time through
// the field editor and saved on F10.
#include "startup/shared/session.h"

namespace dorvane {

enum class MacrosEnd {
  Saved,  // F10: the file holds the screen's macros
  Left,   // Esc, or a file that could not be read: nothing was written
};

// Shows the macro file at path (none yet: every key without a macro) until
// the user leaves. Nothing is written before F10.
MacrosEnd RunMacroEditor(Session& s, const Text& path);

}  // namespace dorvane
