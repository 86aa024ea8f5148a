#pragma once
// The one-line input field.
#include "startup/shared/session.h"

namespace dorvane {

// Returns on Enter (MatchedText = the text, PendingKey = CR) or Esc
// (MatchedText empty, PendingKey = ESC).
void EditField(Session& s, int row, int column, int width);

}  // namespace dorvane
