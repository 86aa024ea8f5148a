#pragma once
// What one sector file tells that an earlier one of the same board did not:
// sectors first known, new warps, ports found or changed, new busts.
#include <vector>

#include "sectors/sector_record.h"

namespace dorvane {

struct SectorChange {
  enum Kind { NewSector, NewWarp, NewPort, PortChanged, NewBust } kind;
  int sector = 0;
  Text text;  // one line for the user
};

// before[n] and after[n] are sector n's records in the two files; a record
// either lacks reads as one without information.
std::vector<SectorChange> ChangesBetween(const std::vector<SectorRecord>& before,
                                         const std::vector<SectorRecord>& after);

// The records of a file's bytes, [n] for sector n, 1 to 1000; a record the
// bytes do not hold whole is blank.
std::vector<SectorRecord> RecordsOfBytes(std::string_view bytes);

}  // namespace dorvane
