/*
 * Turns a configuration file's bytes into numbered lines and back, and does the disk reads and
 * writes around that. The usual path is ReadFileBytes, ParseConfig, set_value on the result,
 * ConfigBytes, then WriteFileAtomically. Line ends and the tail from Ctrl-Z on are stored apart
 * from the line text, so an edit touches neither. The parsing and editing half makes no system
 * calls; the disk half reports failures as ConfigFileError.
 */
#include "tools/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/base/program_path.h"
#include "platform/base/write_all.h"
#include "startup/configuration.h"

namespace dorvane {
namespace {

constexpr char kCtrlZ = 26;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw ConfigFileError("cannot " + what + " " + path + ": " + std::strerror(error));
}

// The file a write must replace: a symbolic link's target, so that the link survives.
std::string ReplacedFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : target.string();
}

// A step of the write that failed, with its errno.
struct StepFailed {
  int error;
};

}  // namespace

Text ConfigFile::value(int k) const {
  if (!has(k)) return "";
  return ReadConfigLine(lines[static_cast<size_t>(k) - 1]).text;
}

void ConfigFile::set_value(int k, std::string_view value, std::string_view new_comment) {
  if (k < 1) return;
  if (!has(k)) {
    ends.resize(lines.size(), line_end);
    lines.resize(static_cast<size_t>(k) - 1);
    ends.resize(lines.size(), line_end);
    lines.push_back(Text(value) + (new_comment.empty() ? "" : ";" + Text(new_comment)));
    ends.push_back(line_end);
    return;
  }
  Text& line = lines[static_cast<size_t>(k) - 1];
  size_t semicolon = line.find(';');
  // Only the part before the first ";" is replaced: "5;speed" set to 9 becomes "9;speed".
  // new_comment plays no part for a line that exists.
  line = Text(value) + (semicolon == Text::npos ? "" : line.substr(semicolon));
}

ConfigFile ParseConfig(std::string_view bytes) {
  ConfigFile file;
  // The Ctrl-Z itself goes into after_end, so lines added later are written before it.
  if (size_t end = bytes.find(kCtrlZ); end != std::string_view::npos) {
    file.after_end = Text(bytes.substr(end));
    bytes = bytes.substr(0, end);
  }
  size_t at = 0;
  while (at < bytes.size()) {
    size_t stop = bytes.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) {
      file.lines.emplace_back(bytes.substr(at));
      // An empty end records that the last line had none. Bytes that finish with a line end leave
      // the loop instead, without an extra empty line.
      file.ends.emplace_back();
      break;
    }
    size_t next = stop + 1;
    if (bytes[stop] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;  // CR LF is one line end
    file.lines.emplace_back(bytes.substr(at, stop - at));
    file.ends.emplace_back(bytes.substr(stop, next - stop));
    // Without any line end in the bytes, line_end keeps its CR LF default.
    if (file.lines.size() == 1) file.line_end = file.ends.back();
    at = next;
  }
  return file;
}

Text ConfigBytes(const ConfigFile& file) {
  Text bytes;
  const size_t count = std::min(file.lines.size(), static_cast<size_t>(config_line::kLimit));
  for (size_t i = 0; i < count; ++i) {
    bool last = i + 1 == file.lines.size();
    Text end = i < file.ends.size() ? file.ends[i] : file.line_end;
    // A line that was last when read may have lines after it now; without an end it would run into
    // the next one.
    if (end.empty() && !last) end = file.line_end;
    bytes += file.lines[i] + end;
  }
  return bytes + file.after_end;
}

std::optional<Text> ReadFileBytes(const std::string& path) {
  int fd;
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check for a regular
  // file then turns it away.
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail("read", path, errno);
  }
  struct stat st;
  if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ConfigFileError("cannot read " + path + ": it is not an ordinary file");
  }
  Text bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may change errno.
      int error = errno;
      ::close(fd);
      Fail("read", path, error);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string target = ReplacedFile(path);
  struct stat old;
  bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode))
    throw ConfigFileError("cannot write " + path + ": it is not an ordinary file");

  // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
  // writes the name it chose into temp.
  std::string temp = target + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) Fail("write", path, errno);
  try {
    if (!WriteAll(fd, bytes)) throw StepFailed{errno};
    // The new file keeps the old one's permissions; a first file gets the usual ones.
    if (::fchmod(fd, replacing ? (old.st_mode & 07777) : 0644) < 0 || ::fsync(fd) < 0) throw StepFailed{errno};
    int result = ::close(fd);
    // Marks the descriptor as gone, so the handler below does not close it again.
    fd = -1;
    if (result < 0) throw StepFailed{errno};
    // Comes after the sync and close, so the new name never stands for bytes that failed to reach
    // the disk.
    if (std::rename(temp.c_str(), target.c_str()) < 0) throw StepFailed{errno};
  } catch (const StepFailed& failed) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    Fail("write", path, failed.error);
  }
  // The rename itself on disk.
  int dir = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced here, so trouble with the directory is not reported as a failed
  // write.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace dorvane
