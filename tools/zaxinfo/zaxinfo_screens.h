#pragma once
// zaxinfo's screens: a menu over one sector file, the sector display of
// dorvane's viewer, the list of ports and the list of trade routes.
#include "startup/shared/session.h"
#include "tools/zaxinfo/zaxinfo_book.h"

namespace dorvane {

// Reads the file at path and lets the user browse it until Esc at the
// menu. A file that is not there or cannot be read: a message, a key.
void BrowseSectorFile(Session& s, const Text& path, const Text& leave_text);

// One display of sector n, as dorvane's viewer shows it (rows 1 to 23).
void DrawSector(Session& s, const SectorBook& book, long n);

}  // namespace dorvane
