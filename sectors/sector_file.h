#pragma once
// The sector record file and the dialogue pieces the sector functions share.
#include <string>

#include "startup/session.h"

namespace dorvane {

// One 147-byte record: HeadField 2, WarpField 40, PortField 45, NoteField 60.
struct SectorRecord {
  Text HeadField, WarpField, PortField, NoteField;
};

}  // namespace dorvane
