// The sector file reader, the viewer's record handling and RecordBust on any
// file. The input is the file itself. Checked:
// - get(n) gives record n's bytes for every whole record, and blank fields
//   (no information) for a number beyond them, a partial last record
//   included, and for numbers that name no record (0, negative, fractions);
// - the viewer shows every sector of the file and the numbers around it
//   without an error, says "NO INFORMATION AVAILABLE." exactly when the
//   record has none, keeps the cursor on the screen and never writes the file;
// - RecordBust(n) changes NoteField positions 1 to 10 of record n to the date
//   and nothing else, and refuses (changing nothing) a record the file does
//   not hold whole.
#include <string>

#include "fuzz/fuzz_common.h"
#include "platform/base/text.h"
#include "sectors/sector_file.h"
#include "sectors/viewer.h"
#include "tests/support/rig.h"

using namespace dorvane;
using namespace dorvane::testing;

namespace {

constexpr size_t kLength = kSectorRecordLength;
constexpr size_t kNoteAt = kHeadWidth + kWarpWidth + kPortWidth;

void CheckRecord(const SectorRecord& r, std::string_view bytes, long n) {
  FUZZ_CHECK(r.HeadField.size() == kHeadWidth && r.WarpField.size() == kWarpWidth && r.PortField.size() == kPortWidth &&
                 r.NoteField.size() == kNoteWidth,
             "record %ld has fields of the wrong widths", n);
  FUZZ_CHECK(r.HeadField + r.WarpField + r.PortField + r.NoteField == bytes, "record %ld is not its bytes", n);
}

void CheckBlank(const SectorRecord& r, const char* what) {
  CheckRecord(r, std::string(kLength, ' '), 0);
  FUZZ_CHECK(HasNoInformation(r), "%s has information", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = dorvane::fuzz::ScratchDirectory() + "/ALPHA.ZAX";
  dorvane::fuzz::WriteFile(path, bytes);
  const long whole = static_cast<long>(size / kLength);

  Rig rig;
  {
    SectorFile file(rig.s, path);
    FUZZ_CHECK(file.records() == whole, "records() %ld for %zu bytes", file.records(), size);
    for (long n = 1; n <= whole; ++n)
      CheckRecord(file.get(n), std::string_view(bytes).substr((n - 1) * kLength, kLength), n);
    CheckBlank(file.get(whole + 1), "the record past the last whole one");
    for (Extended n : {0.0L, -1.0L, 0.5L, whole + 0.5L, 1e30L, -1e30L})
      CheckBlank(file.get(n), "a number naming no record");

    // Every sector of the file, the first one past it, and texts that are not plain numbers.
    std::vector<Text> viewed;
    for (long n = 1; n <= whole + 1; ++n) viewed.push_back(ltrim(text_of(n)));
    for (const char* t : {"0", "-1", "1.5", " 2", "1e3", "99999999999", ""}) viewed.push_back(t);
    for (const Text& v : viewed) {
      rig.take_screen_bytes();
      Outcome out = rig.run([&] { DisplaySector(rig.s, file, v); });
      FUZZ_CHECK(out.ending == Ending::Returned, "viewing \"%s\" ended %d (error %d)", v.c_str(),
                 static_cast<int>(out.ending), out.error);
      const std::string screen = rig.take_screen_bytes();
      const bool none = HasNoInformation(file.get(number_of(v)));
      FUZZ_CHECK(none == (screen.find("NO INFORMATION AVAILABLE.") != std::string::npos),
                 "sector \"%s\": no-information message %s", v.c_str(), none ? "missing" : "shown wrongly");
      const VirtualDisplay& d = rig.p.console.display();
      FUZZ_CHECK(d.row >= 1 && d.row <= kRows && d.column >= 1 && d.column <= kColumns, "cursor off the screen");
    }
  }
  FUZZ_CHECK(dorvane::fuzz::ReadFile(path) == bytes, "the viewer changed the file");

  // One bust, on a record picked by the input.
  rig.process->date = "07-04-2031";
  const long n = whole == 0 ? 1 : 1 + static_cast<long>(dorvane::fuzz::HashOf(bytes) % (whole + 1));
  Outcome out = rig.run([&] { FUZZ_CHECK(RecordBust(rig.s, path, n) == (n <= whole), "RecordBust(%ld)", n); });
  FUZZ_CHECK(out.ending == Ending::Returned, "RecordBust ended %d (error %d)", static_cast<int>(out.ending), out.error);
  std::string expected = bytes;
  if (n <= whole) expected.replace((n - 1) * kLength + kNoteAt, kDateWidth, "07-04-2031");
  FUZZ_CHECK(dorvane::fuzz::ReadFile(path) == expected, "RecordBust(%ld) changed more than its date", n);
  FUZZ_CHECK(rig.p.channels.free_channel() == 3, "a channel was left open");
  return 0;
}
