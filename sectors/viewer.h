#pragma once
// F5: what the sector file knows about a sector and its neighbours.
#include "sectors/sector_file.h"
#include "startup/shared/session.h"

namespace dorvane {

// The F5 entry: board name, first sector, then displays until a number
// outside 1 to 1000 ends it (main screen), or the main loop resumes.
[[noreturn]] void ShowSectorInformation(Session& s);

// One display of the viewed sector from the open sector file.
void DisplaySector(Session& s, SectorFile& file, const Text& viewed_sector);

}  // namespace dorvane
