#pragma once
// The setup screen: every configuration line dorvane uses with its current
// value, changed one at a time through the field editor, saved on F10.
#include <optional>

#include "startup/shared/session.h"
#include "tools/config_file.h"

namespace dorvane {

enum class SetupEnd {
  Saved,  // F10: the file holds the screen's values
  Left,   // Esc, or a file that could not be read: nothing was written
};

// Shows the configuration file at path (the usual values when there is none
// yet) until the user leaves. Nothing is written before F10.
SetupEnd RunSetup(Session& s, const Text& path);

}  // namespace dorvane
