/*
 * Loads a sector file into memory in one pass and answers record, port and warp questions from
 * that copy. ReadSectorBook starts with blank records and fills in those that pass
 * HoldsUnexpectedBytes, counting the rest. Lookups go through operator[], which gives a blank
 * record for a number outside the book, so callers need no range check of their own. BookNotice
 * turns the counts kept while reading into one line for the user.
 */
#include "tools/zaxinfo/zaxinfo_book.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/base/text.h"

namespace dorvane {
namespace {

// Without the cast, bytes from 128 up would be negative where char is signed and would pass for
// control bytes.
bool IsControl(char c) {
  auto b = static_cast<unsigned char>(c);
  return b < 32 || b == 127;
}

bool AnyControl(std::string_view s) { return std::any_of(s.begin(), s.end(), IsControl); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const SectorRecord& SectorBook::operator[](long n) const {
  // The blank record is static because a reference to it is returned and must outlive the call.
  static const SectorRecord blank = BlankSectorRecord();
  if (n < kFirstSector || n >= static_cast<long>(records.size())) return blank;
  return records[static_cast<size_t>(n)];
}

SectorRecord SectorBook::get(Extended n) { return (*this)[RecordNumberOf(n, kLastSector)]; }

bool SectorBook::has_port(long n) const {
  const SectorRecord& r = (*this)[n];
  // An all-blank port field carries no trading data, whatever its position 6 says.
  return !HasNoInformation(r) && !HasNoPortInformation(r.PortField) && r.PortField.find_first_not_of(' ') != Text::npos;
}

// Slots 12, 40, 0, 77 give 12 and 40. The numbers are not checked against kLastSector; looking up
// a larger one in the book gives a blank record.
std::vector<long> WarpsOf(const SectorRecord& record) {
  std::vector<long> warps;
  for (int k = 1; k <= kWarpSlots; ++k) {
    Single n = number_of(WarpSlot(record.WarpField, k));
    if (n == 0) break;
    warps.push_back(static_cast<long>(n));
  }
  return warps;
}

bool HoldsUnexpectedBytes(const SectorRecord& record) {
  // Only the first kDateWidth characters of the note are tested, so control bytes further on do
  // not set the record aside.
  if (AnyControl(record.WarpField) || AnyControl(record.PortField) || AnyControl(left(record.NoteField, kDateWidth)))
    return true;
  for (int k = 1; k <= kWarpSlots; ++k) {
    Text slot = ltrim(rtrim(WarpSlot(record.WarpField, k)));
    // Slots behind this one are not judged, since WarpsOf does not read past a zero either.
    if (slot.empty() || slot == "0") break;
    if (!std::all_of(slot.begin(), slot.end(), IsDigit)) return true;
  }
  return false;
}

SectorBook ReadSectorBook(Session& s, const Text& path) {
  SectorBook book;
  // One entry more than there are sectors, so that a sector number is its own index; entry 0 stays
  // blank.
  book.records.assign(kLastSector + 1, BlankSectorRecord());
  SectorFile file(s, path);
  book.whole_records = file.records();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) book.partial_bytes = static_cast<long>(st.st_size % kSectorRecordLength);
  long last = std::min<long>(book.whole_records, kLastSector);
  for (long n = kFirstSector; n <= last; ++n) {
    SectorRecord record = file.get(n);
    if (HoldsUnexpectedBytes(record)) {
      // The post-increment makes the test true for the first bad record alone, whose number is
      // kept. The record itself stays blank.
      if (book.unexpected++ == 0) book.first_unexpected = static_cast<int>(n);
      continue;
    }
    book.records[static_cast<size_t>(n)] = std::move(record);
  }
  file.close();
  return book;
}

// With 998 whole records, a cut-off one behind them and sector 7 set aside, the line reads "Not
// shown: records 999-1000 missing (999 cut off), 1 bad record (first: 7)."
Text BookNotice(const SectorBook& book) {
  std::vector<Text> parts;
  if (book.whole_records < kLastSector) {
    Text first_missing = std::to_string(book.whole_records + 1);
    parts.push_back("records " + first_missing + "-" + std::to_string(kLastSector) + " missing" +
                    (book.partial_bytes > 0 ? " (" + first_missing + " cut off)" : ""));
  } else if (book.partial_bytes > 0) {
    parts.push_back("bytes after record " + std::to_string(book.whole_records));
  }
  if (book.unexpected > 0)
    parts.push_back(std::to_string(book.unexpected) + (book.unexpected == 1 ? " bad record" : " bad records") +
                    " (first: " + std::to_string(book.first_unexpected) + ")");
  if (parts.empty()) return "";
  Text notice = "Not shown: ";
  for (size_t i = 0; i < parts.size(); ++i) notice += (i == 0 ? "" : ", ") + parts[i];
  return notice + ".";
}

}  // namespace dorvane
