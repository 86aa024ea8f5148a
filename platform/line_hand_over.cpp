/*
 * Carries an open line from one run of the program to the next across exec. KeepLineForHandOver
 * writes a record of seven words; in the new process ReceiveHandedOverLine checks it against the
 * descriptors themselves and parks the line in g_inherited. TakeInheritedLine then gives the line
 * to its caller, or closes it when the kind or open string differs. Receiving has to come before
 * taking, or there is nothing to take.
 */
#include "platform/line_hand_over.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <utility>
#include <vector>

#include "platform/hand_over_record.h"

namespace dorvane {
namespace {

constexpr const char* kLineRecord = "DORVANE_LINE";

// The line waiting to be taken up; one per process, from the environment.
std::optional<LineHandOver> g_inherited;
std::string g_inherited_open_string;

// The whole word must be a number: "12" gives 12, while "12x" and "" give -1.
int Number(const std::string& word) {
  int n = -1;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  return ec == std::errc() && end == word.data() + word.size() ? n : -1;
}

// An unnamed file holding bytes, kept across exec; -1 when none is needed.
int HeldFile(const std::string& held) {
  if (held.empty()) return -1;
  // No MFD_CLOEXEC here: the file has to stay open across exec.
  int fd = memfd_create("dorvane-held-bytes", 0);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < held.size()) {
    ssize_t n = write(fd, held.data() + done, held.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The file offset survives exec, so without this rewind the next process would start reading at
  // the end.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string ReadAndClose(int fd) {
  std::string bytes;
  char piece[4096];
  ssize_t n;
  while ((n = read(fd, piece, sizeof piece)) > 0) bytes.append(piece, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

}  // namespace

std::string DescriptorIdentity(int fd) {
  struct stat st;
  if (fstat(fd, &st) < 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

void SetCloseOnExec(int fd, bool on) {
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, on ? flags | FD_CLOEXEC : flags & ~FD_CLOEXEC);
}

// The record: kind, fd, identity, held-bytes fd and its identity (or "-1"
// and ""), open string, state.
void KeepLineForHandOver(ByteLink& link, const std::string& serial_open_string) {
  std::optional<LineHandOver> line = link.release_for_hand_over();
  if (!line) return;
  SetCloseOnExec(line->fd, false);
  int held = HeldFile(line->held);
  WriteHandOverRecord(kLineRecord, {line->kind, std::to_string(line->fd), DescriptorIdentity(line->fd),
                                    std::to_string(held), held < 0 ? "" : DescriptorIdentity(held),
                                    serial_open_string, line->state});
}

void ReceiveHandedOverLine() {
  std::optional<std::vector<std::string>> words = ReadHandOverRecord(kLineRecord);
  // Erased before the checks, so a record that is refused below is gone too.
  EraseHandOverRecord(kLineRecord);
  if (!words || words->size() != 7) return;
  const std::vector<std::string>& w = *words;
  int fd = Number(w[1]), held = Number(w[3]);
  if (fd < 0 || DescriptorIdentity(fd) != w[2]) return;  // not the descriptor that was described: not ours to touch
  SetCloseOnExec(fd, true);
  LineHandOver line{w[0], fd, w[6], ""};
  // Without held bytes the word is "-1" and the line is taken up with held empty.
  if (held >= 0 && DescriptorIdentity(held) == w[4]) {
    SetCloseOnExec(held, true);
    line.held = ReadAndClose(held);
  }
  g_inherited = std::move(line);
  g_inherited_open_string = w[5];
}

std::optional<LineHandOver> TakeInheritedLine(std::string_view kind, const std::string& serial_open_string) {
  // The exchange empties g_inherited whatever follows, so the descriptor is given away or closed
  // once and a second call gets nullopt.
  std::optional<LineHandOver> line = std::exchange(g_inherited, std::nullopt);
  if (!line) return std::nullopt;
  if (line->kind == kind && g_inherited_open_string == serial_open_string) return line;
  close(line->fd);
  return std::nullopt;
}

}  // namespace dorvane
