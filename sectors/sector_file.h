#pragma once
// The sector record file and the dialogue pieces the sector functions share.
#include <memory>
#include <string>

#include "platform/base/number.h"
#include "sectors/sector_record.h"
#include "startup/shared/session.h"

namespace dorvane {

// Configuration line 1 + name + extension, nothing trimmed or added.
Text SectorFilePath(Session& s, const Text& name);   // ".ZAX"
Text CaptureFilePath(Session& s, const Text& name);  // ".TMP"

// The sector file open for reading on a channel of its own, closed when
// this goes away.
class SectorFile final : public SectorRecords {
 public:
  SectorFile(Session& s, const Text& path);
  ~SectorFile();
  SectorFile(const SectorFile&) = delete;
  SectorFile& operator=(const SectorFile&) = delete;

  // Record n. A number that names no record of the file (below 1, not
  // whole, beyond its end) gives blank fields: a record without information.
  SectorRecord get(Extended n) override;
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
// After a board-name field: Enter alone there takes DefaultSectorFileName.
void TakeDefaultBoardName(Session& s);

// "ZAXCON BUILT FILE DOES NOT EXIST!" and its two lines of advice.
void ShowMissingFileMessage(Session& s);

// Today's date into NoteField positions 1 to 10 of record n; every other
// byte of the file stays as it was. Returns false, writing nothing, when n
// names no record of the file (the file is never made longer).
bool RecordBust(Session& s, const Text& path, Extended n);

}  // namespace dorvane
