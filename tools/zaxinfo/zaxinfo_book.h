#pragma once
// The sector file read whole, once, through the sector file's own reader.
// Records stay as read, except those it cannot show as they are (cut off,
// missing, or holding bytes the layout does not expect): they stand as
// blank records, without information.
#include <string>
#include <vector>

#include "sectors/sector_file.h"
#include "startup/shared/session.h"

namespace dorvane {

struct SectorBook : SectorRecords {
  std::vector<SectorRecord> records;  // records[n] for sector n, 1 to 1000
  long whole_records = 0;             // in the file
  long partial_bytes = 0;             // of a last record cut short
  int unexpected = 0;                 // records set aside for their bytes
  int first_unexpected = 0;           // the first of them

  // Sector n's record; blank (no information) for any other number.
  const SectorRecord& operator[](long n) const;
  // The same as the viewer's display reads it: n as typed, maybe not whole.
  SectorRecord get(Extended n) override;
  // A record with information and a port that has trading data.
  bool has_port(long n) const;
};

// Opens path read-only (raising the file's run-time errors) and reads it.
SectorBook ReadSectorBook(Session& s, const Text& path);

// Bytes no record of the layout holds where it is shown: control bytes in
// any field, or anything but digits and blanks in the warp slots read.
bool HoldsUnexpectedBytes(const SectorRecord& record);

// The warps as readers take them: the numbers of the slots up to the first
// empty or zero one.
std::vector<long> WarpsOf(const SectorRecord& record);

// One line telling what the file lacks or holds that cannot be shown;
// empty when it is whole and sound.
Text BookNotice(const SectorBook& book);

}  // namespace dorvane
