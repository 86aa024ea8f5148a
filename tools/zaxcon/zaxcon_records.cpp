// The sector file's records as dorvane reads them, and writing the file so
// that a failure leaves the old one as it was.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "sectors/sector_changes.h"
#include "sectors/sector_record.h"
#include "tools/config_file.h"
#include "tools/zaxcon/zaxcon.h"

namespace dorvane::zaxcon {
namespace {

constexpr size_t kRecordLength = kSectorRecordLength;
static_assert(kSectors == kLastSector);

std::string Fit(std::string s, int width) {
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

std::string RightIn(long n, size_t width, std::string_view suffix = "") {
  std::string t = std::to_string(n) + std::string(suffix);
  return t.size() >= width ? t.substr(t.size() - width) : std::string(width - t.size(), ' ') + t;
}

// A warp slot: a number right-aligned, a zero first in its slot.
std::string Slot(int n) { return n == 0 ? "0   " : RightIn(n, 4); }

std::string WarpField(const SectorMap& map, int n) {
  const SectorInfo& s = map.sector[n];
  std::string field = Slot(n);
  if (!s.listed) {
    // Known only as a warp target: never visited.
    if (s.warp_target) field += " " + Slot(0);
    return Fit(field, kWarpWidth);
  }
  // Open warps first; the viewer stops at a zero, so one zero at the end
  // stands for every warp into a sector that fighters block. A zero in
  // slot 1 would read as a record without information, hiding the port:
  // when every warp is blocked, the slots name the blocked sectors. Behind
  // the zero, where no display reads, the blocked sectors are named for
  // the courses (up to slot 7).
  std::vector<int> open, blocked;
  for (int w : s.warps) (w >= 1 && w <= kSectors && map.sector[w].fighters ? blocked : open).push_back(w);
  const std::vector<int>& listed = open.empty() ? blocked : open;
  int slots = 0;
  for (int w : listed) {
    if (slots == kWarpSlots) break;
    field += " " + Slot(w);
    ++slots;
  }
  if (!blocked.empty() && slots < kWarpSlots) {
    field += " " + Slot(0);
    if (!open.empty())
      for (int w : blocked) field += " " + Slot(w);
  }
  return Fit(field, kWarpWidth);
}

std::string PortField(const SectorInfo& s) {
  if (!s.port) return Fit("     0", kPortWidth);  // no port information
  std::string field = "     ";
  for (int c = 0; c < 3; ++c) {
    long amount = std::min(s.port->amount[c], 9999L);
    field += std::string(s.port->buys[c] ? " " : "-") + " " + RightIn(amount, 4) + " " +
             RightIn(s.port->percent[c], 4, "%") + " ";
  }
  return Fit(field, kPortWidth);
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw std::runtime_error("cannot write " + path + ": " + what);
}

// The file being replaced, for its NoteFields; empty when there is none yet.
std::string ReadOldFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) < 0) return "";
  if (!S_ISREG(st.st_mode)) Fail(path, "it exists and is not an ordinary file");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "the old file cannot be read for its bust dates");
  return {std::istreambuf_iterator<char>(in), {}};
}

// Record n of a file's bytes; empty when the file does not hold it whole.
std::string_view RecordIn(std::string_view file, int n) {
  size_t at = (static_cast<size_t>(n) - 1) * kRecordLength;
  if (file.size() < at + kRecordLength) return {};
  return file.substr(at, kRecordLength);
}

// A record the file does not hold whole reads as blanks, as dorvane reads it.
SectorRecord OldRecord(std::string_view file, int n) { return RecordFromBytes(RecordIn(file, n)); }

bool HasPort(const SectorRecord& r) { return !HasNoInformation(r) && !HasNoPortInformation(r.PortField); }

Changes Compare(const std::string& old, const std::string& now, bool replaced) {
  Changes c;
  c.replaced = replaced;
  if (replaced)
    for (const SectorChange& change : ChangesBetween(RecordsOfBytes(old), RecordsOfBytes(now)))
      c.lines.push_back(change.text);
  for (int n = 1; n <= kSectors; ++n) {
    SectorRecord before = OldRecord(old, n), after = OldRecord(now, n);
    c.sectors_added += !HasNoInformation(after) && HasNoInformation(before);
    if (!HasPort(after)) continue;
    if (!HasPort(before))
      ++c.ports_added;
    else if (before.PortField != after.PortField)
      ++c.ports_changed;
  }
  return c;
}

}  // namespace

std::string RecordFor(const SectorMap& map, int n, std::string_view old_note) {
  Text head = map.sector[n].fighters ? Text(1, kFightersMark) : Text();
  return RecordBytes({head, WarpField(map, n), PortField(map.sector[n]), Text(old_note)});
}

std::string OldFilePath(const std::string& zax_path) {
  std::string base = zax_path.size() >= 4 ? zax_path.substr(0, zax_path.size() - 4) : zax_path;
  return base + (zax_path.size() >= 4 && zax_path.substr(zax_path.size() - 4) == ".zax" ? ".old" : ".OLD");
}

Changes WriteSectorFile(const std::string& zax_path, const SectorMap& map) {
  struct stat st;
  const bool replaced = stat(zax_path.c_str(), &st) == 0;
  std::string old = ReadOldFile(zax_path);
  std::string bytes;
  bytes.reserve(kRecordLength * kSectors);
  for (int n = 1; n <= kSectors; ++n) bytes += RecordFor(map, n, OldRecord(old, n).NoteField);
  // What the last download knew: the file replaced, with the bust dates it
  // had when it was compiled, which the file kept then still holds; busts
  // recorded since are news.
  std::string known;
  if (replaced) {
    const std::string earlier = ReadOldFile(OldFilePath(zax_path));
    for (int n = 1; n <= kSectors; ++n) {
      SectorRecord r = OldRecord(old, n);
      r.NoteField = OldRecord(earlier, n).NoteField;
      known += RecordBytes(r);
    }
  }
  // A symbolic link is written through to its target, and the link stays.
  try {
    if (replaced) WriteFileAtomically(OldFilePath(zax_path), old);
    WriteFileAtomically(zax_path, bytes);
  } catch (const ConfigFileError& e) {
    throw std::runtime_error(e.what());
  }
  return Compare(known, bytes, replaced);
}

}  // namespace dorvane::zaxcon
