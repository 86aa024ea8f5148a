#pragma once
// The sector record file and the dialogue pieces the sector functions share.
#include <memory>
#include <string>

#include "platform/base/number.h"
#include "startup/shared/session.h"

namespace dorvane {

// One 147-byte record: HeadField 2, WarpField 40, PortField 45, NoteField 60.
struct SectorRecord {
  Text HeadField, WarpField, PortField, NoteField;
};

constexpr int kSectorRecordLength = 147;
constexpr int kHeadWidth = 2, kWarpWidth = 40, kPortWidth = 45, kNoteWidth = 60;
constexpr int kFirstSector = 1, kLastSector = 1000;
constexpr int kWarpSlots = 6;
constexpr int kDateWidth = 10;

// Commodities as the port data numbers them.
enum Commodity { kFuelOre = 1, kOrganics = 2, kEquipment = 3 };

// Warp slot k (1 to 6) of a WarpField: its four stored characters.
Text WarpSlot(const Text& WarpField, int k);
// WarpField positions 5 to 40 read as a number are 0: the file knows nothing.
bool HasNoInformation(const SectorRecord& record);
// PortField position 6 holds "0": no port information.
bool HasNoPortInformation(const Text& PortField);
// The direction character of commodity c, and the letter it is shown as.
char DirectionChar(const Text& PortField, int c);
Text DirectionLetter(char direction);  // a blank "B", anything else "S"
Text AmountText(const Text& PortField, int c);
Text PercentageText(const Text& PortField, int c);

// Configuration line 1 + name + extension, nothing trimmed or added.
Text SectorFilePath(Session& s, const Text& name);   // ".ZAX"
Text CaptureFilePath(Session& s, const Text& name);  // ".TMP"

// The sector file open for reading on a channel of its own, closed when
// this goes away.
class SectorFile {
 public:
  SectorFile(Session& s, const Text& path);
  ~SectorFile();
  SectorFile(const SectorFile&) = delete;
  SectorFile& operator=(const SectorFile&) = delete;

  // Record n. A number that names no record of the file (below 1, not
  // whole, beyond its end) gives blank fields: a record without information.
  SectorRecord get(Extended n);
  // The number of whole records the file holds.
  long records() const;
  void close();

 private:
  struct Impl;
  Session& s_;
  int channel_ = 0;
  std::unique_ptr<Impl> impl_;
};

// The board name prompt. Returns the name raised to upper case (empty after
// Esc or Enter on an empty field). A name with anything but letters writes
// the invalid-name message and resumes the main loop. With
// list_before_test, FilesInUse entry 3 gets the trimmed name before the test.
Text BoardNamePrompt(Session& s, bool list_before_test);
// The board name screen and its field alone (the Alt-F screen is the same):
// the typed text in MatchedText, the key that ended the field in PendingKey.
void AskForBoardName(Session& s);

// "ZAXCON BUILT FILE DOES NOT EXIST!" and its two lines of advice.
void ShowMissingFileMessage(Session& s);

// Today's date into NoteField positions 1 to 10 of record n; every other
// byte of the file stays as it was. Returns false, writing nothing, when n
// names no record of the file (the file is never made longer).
bool RecordBust(Session& s, const Text& path, Extended n);

}  // namespace dorvane
