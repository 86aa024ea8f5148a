#pragma once
// F4: the game's sector data captured into the capture file, then handed to
// the sector file compiler.
#include <array>

#include "startup/shared/session.h"

namespace dorvane {

// Opens the game computer's data mode; the game stand-in knows the same codes.
inline constexpr std::array<int, 6> kDataModeCodes = {2, 90, 68, 65, 84, 65};

// The F4 entry. Ends by showing the main screen, resuming the main loop or
// handing over to ZAXCON.EXE.
[[noreturn]] void DownloadSectorData(Session& s);

}  // namespace dorvane
