// The sector file's records as dorvane reads them, and writing the file so
// that a failure leaves the old one as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/zaxcon.h"

namespace dorvane::zaxcon {
namespace {

constexpr size_t kRecordLength = 147, kNoteOffset = 87, kNoteWidth = 60;
constexpr size_t kWarpWidth = 40, kPortWidth = 45;
constexpr int kSlots = 6;

std::string Fit(std::string s, size_t width) {
  s.resize(width, ' ');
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
  // stands for every warp into a sector that fighters block.
  int slots = 0;
  bool blocked = false;
  for (int w : s.warps) {
    bool target_blocked = w >= 1 && w <= kSectors && map.sector[w].fighters;
    blocked = blocked || target_blocked;
    if (!target_blocked && slots < kSlots) {
      field += " " + Slot(w);
      ++slots;
    }
  }
  if (blocked && slots < kSlots) field += " " + Slot(0);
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

std::string OldNote(const std::string& old, int n) {
  size_t at = (static_cast<size_t>(n) - 1) * kRecordLength + kNoteOffset;
  if (old.size() < (static_cast<size_t>(n)) * kRecordLength) return std::string(kNoteWidth, ' ');
  return old.substr(at, kNoteWidth);
}

}  // namespace

std::string RecordFor(const SectorMap& map, int n, std::string_view old_note) {
  std::string record = "  " + WarpField(map, n) + PortField(map.sector[n]) + Fit(std::string(old_note), kNoteWidth);
  return record;
}

void WriteSectorFile(const std::string& zax_path, const SectorMap& map) {
  std::string old = ReadOldFile(zax_path);
  std::string bytes;
  bytes.reserve(kRecordLength * kSectors);
  for (int n = 1; n <= kSectors; ++n) bytes += RecordFor(map, n, OldNote(old, n));

  std::string temp = zax_path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) Fail(zax_path, std::strerror(errno));
  auto give_up = [&](const std::string& what) {
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(zax_path, what);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) give_up(std::strerror(errno));
    done += static_cast<size_t>(k);
  }
  // The new file keeps the old one's permissions; a first file gets the usual ones.
  struct stat old_stat;
  mode_t mode = stat(zax_path.c_str(), &old_stat) == 0 ? (old_stat.st_mode & 07777) : 0644;
  if (fchmod(fd, mode) < 0 || fsync(fd) < 0) give_up(std::strerror(errno));
  if (::close(fd) < 0) {
    ::unlink(temp.c_str());
    Fail(zax_path, std::strerror(errno));
  }
  if (std::rename(temp.c_str(), zax_path.c_str()) < 0) {
    int e = errno;
    ::unlink(temp.c_str());
    Fail(zax_path, std::strerror(e));
  }
  // The rename itself on disk: sync the directory.
  size_t slash = zax_path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : zax_path.substr(0, slash + 1);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace dorvane::zaxcon
