#pragma once
// zaxinfo's screens: a menu over one sector file, a sector shown as F5
// shows it, the list of ports and the list of trade routes.
#include "startup/shared/session.h"
#include "tools/zaxinfo/zaxinfo_book.h"

namespace dorvane {

// Reads the file at path and lets the user browse it until Esc at the
// menu. A file that is not there or cannot be read: a message, a key.
void BrowseSectorFile(Session& s, const Text& path, const Text& leave_text);

}  // namespace dorvane
