/*
 * Reads text files line by line, writes text straight through, exchanges fixed-length records with
 * a file, and finds files or makes directories by name. Each file class starts in a static open
 * that checks its arguments, gets a descriptor from OpenFile and hands it to an object that owns
 * it until close or the destructor. For text input, read_line draws bytes from peek, which calls
 * fill when the buffer runs dry. Records pass through one buffer that set_field and field address
 * and that get and put exchange with the file. An explicit close reports a failure; the
 * destructors drop it.
 */
#include "platform/dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/base/program_path.h"
#include "platform/base/run_time_error.h"
#include "platform/base/write_all.h"

namespace dorvane {
namespace {

constexpr char kCtrlZ = 26;
constexpr size_t kBlock = 4096;

// A failed read or write of a file's data. The device I/O error (57) is one
// the error handler ignores, which would drop data silently: a disk that
// fails under a file is a disk-media error (72) on the general error screen.
[[noreturn]] void RaiseDataError(int e) {
  if (e == EIO) raise_error(kDiskMediaError);
  raise_from_errno(e);
}

bool IsBadName(const std::string& name) {
  // The length 3 is needed to bring the zero byte into the set: without it the string would end
  // after "?". A name holding a zero byte would be cut short where c_str() hands it to the system.
  return name.empty() || name.find_first_of(std::string("*?\0", 3)) != std::string::npos;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT names a missing file unless the directory it should be in is missing.
[[noreturn]] void RaiseOpenFailure(const std::string& name, int e) {
  // The caller passes errno as e because the stat inside IsDirectory may overwrite it before it is
  // used.
  if (e == ENOENT && !IsDirectory(DirectoryOf(name)))
    raise_error(kPathNotFound, name + ": there is no directory " + DirectoryOf(name));
  raise_from_errno(e, name);
}

int OpenFile(const std::string& name, int flags) {
  if (IsBadName(name)) raise_error(kBadFileName, "\"" + name + "\": a file name cannot be empty or hold * or ?");
  int fd;
  do fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseOpenFailure(name, errno);
  struct stat st;
  // Opening a directory for reading succeeds on Linux and would fail only at the first read, so it
  // is turned away here, and the descriptor is closed first because the raise leaves no one to own
  // it.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    raise_error(kAccessError, name + ": " + std::strerror(EISDIR));
  }
  return fd;
}

void CloseFd(int& fd) {
  if (fd < 0) return;
  int result = ::close(fd);
  // Cleared before a failure is raised, so that the destructor or a second close does not close a
  // number that may by then belong to another file. For the same reason EINTR is not retried: on
  // Linux the descriptor is already released.
  fd = -1;
  if (result < 0 && errno != EINTR) raise_from_errno(errno);
}

// For destructors, which must not throw: the result of the close is ignored.
void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

// ---- TextInput ----

std::unique_ptr<TextInput> TextInput::open(const std::string& name) {
  // Non-blocking only for the open, so that a FIFO without a writer cannot hang it.
  int fd = OpenFile(name, O_RDONLY | O_NONBLOCK);
  // Reads must block again: left non-blocking, a FIFO whose writer is slow would fail with EAGAIN,
  // and fill would raise that as an error.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<TextInput>(new TextInput(fd));
}

TextInput::~TextInput() { CloseQuietly(fd_); }

void TextInput::close() { CloseFd(fd_); }

void TextInput::fill() {
  // Drops the bytes already handed out. As peek calls this only when all of them are used up, the
  // buffer does not grow beyond one block.
  buffer_.erase(0, next_);
  next_ = 0;
  size_t old = buffer_.size();
  buffer_.resize(old + kBlock);
  ssize_t got;
  do got = ::read(fd_, buffer_.data() + old, kBlock);
  while (got < 0 && errno == EINTR);
  // Cut back to what really came before any error is raised; otherwise the unused rest of the
  // block would be read later as zero bytes of text.
  buffer_.resize(old + std::max<ssize_t>(got, 0));
  if (got < 0) RaiseDataError(errno);
  if (got == 0) ended_ = true;
}

int TextInput::peek() {
  while (next_ >= buffer_.size()) {
    if (ended_ || fd_ < 0) return -1;
    fill();
  }
  // Ctrl-Z and what follows it are cut from the buffer, and ended_ stops further reads, so each
  // later call finds the buffer used up and returns -1 again.
  if (buffer_[next_] == kCtrlZ) {
    buffer_.resize(next_);
    ended_ = true;
    return -1;
  }
  return static_cast<unsigned char>(buffer_[next_]);
}

bool TextInput::at_end() { return peek() < 0; }

Text TextInput::read_line() {
  // Checked before the loop, so that an empty line and the end of the file stay apart: an empty
  // line returns "", the end raises. A last line without a line end is returned like the others.
  if (at_end()) raise_error(kInputPastEnd);
  Text line;
  for (int c; (c = peek()) >= 0;) {
    ++next_;
    if (c == '\n') break;
    if (c == '\r') {
      // The LF may lie in the next block, so it is looked for through peek, which reads on if
      // needed. "a\r\nb" gives "a" and "b"; "a\r\rb" gives "a", "" and "b".
      if (peek() == '\n') ++next_;
      break;
    }
    // Tested before the byte is added: a line of exactly 32767 bytes passes, and its 32768th byte
    // raises.
    if (line.size() == kLineLimit) raise_error(kOutOfStringSpace);
    line += static_cast<char>(c);
  }
  return line;
}

// ---- TextOutput ----

std::unique_ptr<TextOutput> TextOutput::open(const std::string& name, std::string_view mode) {
  int flags;
  if (mode == "O" || mode == "o")
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (mode == "A" || mode == "a")
    flags = O_WRONLY | O_CREAT | O_APPEND;
  else
    raise_error(kBadFileMode);
  return std::unique_ptr<TextOutput>(new TextOutput(OpenFile(name, flags)));
}

TextOutput::~TextOutput() { CloseQuietly(fd_); }

void TextOutput::close() { CloseFd(fd_); }

void TextOutput::write(std::string_view bytes) {
  if (fd_ < 0) raise_error(kBadFileMode);
  if (!WriteAll(fd_, bytes)) RaiseDataError(errno);
}

// ---- RecordFile ----

std::unique_ptr<RecordFile> RecordFile::open(const std::string& name, long record_length,
                                             std::vector<long> field_widths, Access access) {
  if (record_length < 1 || record_length > 32767) raise_error(kIllegalFunctionCall);
  long total = 0;
  for (long w : field_widths) {
    if (w < 1) raise_error(kIllegalFunctionCall);
    total += w;
  }
  // The fields may add up to less than the record. The bytes behind the last field then belong to
  // none, but get and put still carry them along.
  if (total > record_length) raise_error(kFieldOverflow);
  int flags = access == Access::ReadOnly ? O_RDONLY : access == Access::ReadWrite ? O_RDWR : O_RDWR | O_CREAT;
  int fd = OpenFile(name, flags);
  return std::unique_ptr<RecordFile>(
      new RecordFile(fd, record_length, std::move(field_widths), access != Access::ReadOnly));
}

RecordFile::RecordFile(int fd, long record_length, std::vector<long> widths, bool writable)
    : fd_(fd),
      record_length_(record_length),
      widths_(std::move(widths)),
      writable_(writable),
      record_(static_cast<size_t>(record_length), ' ') {
  long offset = 0;
  // Runs over the member, since the parameter has been moved from. Widths 3, 5 and 2 give offsets
  // 0, 3 and 8.
  for (long w : widths_) {
    offsets_.push_back(offset);
    offset += w;
  }
}

RecordFile::~RecordFile() { CloseQuietly(fd_); }

void RecordFile::close() { CloseFd(fd_); }

void RecordFile::set_field(int k, std::string_view text) {
  if (k < 1 || static_cast<size_t>(k) > widths_.size()) raise_error(kIllegalFunctionCall);
  size_t width = static_cast<size_t>(widths_[k - 1]);
  // The cell is made exactly as wide as the field, so the replace below keeps the record's length
  // and the fields behind it in place. With width 5, "ABCDEFG" becomes "ABCDE" and "AB" gets three
  // blanks.
  Text cell(text.substr(0, width));
  cell.resize(width, ' ');
  record_.replace(static_cast<size_t>(offsets_[k - 1]), width, cell);
}

Text RecordFile::field(int k) const {
  if (k < 1 || static_cast<size_t>(k) > widths_.size()) raise_error(kIllegalFunctionCall);
  return record_.substr(static_cast<size_t>(offsets_[k - 1]), static_cast<size_t>(widths_[k - 1]));
}

void RecordFile::get(long n) {
  if (n < 1) raise_error(kBadRecordNumber);
  if (fd_ < 0) raise_error(kBadFileMode);
  // Read into a buffer of its own, so that an error halfway leaves the current record as it was.
  std::string read_into(record_.size(), ' ');
  size_t got = 0;
  // Keeps both the record's start and its end within a long. With length 128, record 3 starts at
  // byte 256. A number beyond the bound cannot be in the file, so nothing is read and the record
  // becomes blanks; put raises for the same number.
  if (n - 1 <= (LONG_MAX - record_length_) / record_length_) {
    off_t at = static_cast<off_t>(n - 1) * record_length_;
    while (got < read_into.size()) {
      ssize_t k = pread(fd_, read_into.data() + got, read_into.size() - got, at + static_cast<off_t>(got));
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) RaiseDataError(errno);
      if (k == 0) break;
      got += static_cast<size_t>(k);
    }
  }
  // A record the file does not hold whole carries no information: blanks.
  record_ = got == read_into.size() ? read_into : std::string(record_.size(), ' ');
}

void RecordFile::put(long n) {
  if (n < 1 || n - 1 > (LONG_MAX - record_length_) / record_length_) raise_error(kBadRecordNumber);
  if (!writable_ || fd_ < 0) raise_error(kBadFileMode);
  off_t at = static_cast<off_t>(n - 1) * record_length_;
  size_t done = 0;
  // pwrite may take fewer bytes than asked, so the rest is written from where it stopped, at the
  // matching place in the file.
  while (done < record_.size()) {
    ssize_t k = pwrite(fd_, record_.data() + done, record_.size() - done, at + static_cast<off_t>(done));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) RaiseDataError(errno);
    done += static_cast<size_t>(k);
  }
  while (fdatasync(fd_) < 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS) break;  // a special file: nothing to sync
    RaiseDataError(errno);
  }
}

long RecordFile::records() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) < 0) return 0;
  // The division drops a record cut short: 300 bytes at length 128 are 2 records. A closed file
  // counts 0.
  return static_cast<long>(st.st_size / record_length_);
}

// ---- directories ----

void make_directories_for(const std::string& path) {
  if (path.find('\0') != std::string::npos) return;  // the open names it a bad file name
  const size_t last = path.rfind('/');
  // No slash means the current directory, and a sole slash at the front means the root: neither
  // has to be made.
  if (last == std::string::npos || last == 0) return;
  // Each prefix ending before a slash, from the top: "a", "a/b", ...
  for (size_t slash = path.find('/', 1); slash != std::string::npos && slash <= last;
       slash = path.find('/', slash + 1)) {
    if (path[slash - 1] == '/') continue;  // "a//b"
    // For "logs/2/a.txt" this is "logs", then "logs/2"; the part behind the last slash is the file
    // and is not made.
    const std::string dir = path.substr(0, slash);
    if (::mkdir(dir.c_str(), 0777) == 0) continue;
    // Kept at once, as the stat in IsDirectory may change errno.
    const int e = errno;
    if (IsDirectory(dir)) continue;  // there already (EEXIST, or a directory above we may not write)
    // EEXIST here means that something other than a directory has the name, which ENOTDIR tells
    // better.
    raise_from_errno(e == EEXIST ? ENOTDIR : e, dir);
  }
}

// ---- find-file ----

namespace {

bool IsOrdinaryFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory part of spec, "/" kept ("" for the current directory), and its last part.
std::pair<std::string, std::string> SplitPath(const std::string& spec) {
  size_t slash = spec.rfind('/');
  if (slash == std::string::npos) return {"", spec};
  // "data/a.txt" gives "data/" and "a.txt". With the slash kept, directory and name can be joined
  // again by plain appending, also when the directory is "".
  return {spec.substr(0, slash + 1), spec.substr(slash + 1)};
}

// The names in dir (its "" the current directory) that are ordinary files
// and for which keep is true, in name order.
template <class Keep>
std::vector<std::string> FilesIn(const std::string& dir, Keep keep) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    // The name is tested first, which spares a stat for each entry that does not match.
    if (keep(name) && IsOrdinaryFile(dir + name)) names.push_back(name);
  }
  closedir(d);
  // readdir promises no order; the callers take the front element as the first match.
  std::sort(names.begin(), names.end());
  return names;
}

bool SameLetters(const std::string& a, const std::string& b) {
  // Given both ends, equal also returns false for different lengths. Only a to z are folded,
  // whatever the locale.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(x) == up(y);
  });
}

}  // namespace

std::string existing_file(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return "";
  // The exact spelling wins: with "a.txt" and "A.TXT" both there, each is found under its own
  // name.
  if (IsOrdinaryFile(path)) return path;
  const auto parts = SplitPath(path);
  const std::string &dir = parts.first, &name = parts.second;
  if (name.empty()) return "";
  std::vector<std::string> found = FilesIn(dir, [&](const std::string& n) { return SameLetters(n, name); });
  return found.empty() ? "" : dir + found.front();
}

Text find_file(const std::string& spec) {
  if (spec.empty() || spec.find('\0') != std::string::npos) return "";
  const auto parts = SplitPath(spec);
  const std::string &dir = parts.first, &pattern = parts.second;
  // Without wildcards the search is existing_file's, reduced to the name; its "" for no match
  // stays "" through the split.
  if (pattern.find_first_of("*?") == std::string::npos) return SplitPath(existing_file(spec)).second;
  std::vector<std::string> matches = FilesIn(dir, [&](const std::string& name) {
    // FNM_PERIOD keeps a leading dot from matching a wildcard: "*" passes over ".profile", while
    // ".p*" finds it.
    return fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD | FNM_CASEFOLD) == 0;
  });
  return matches.empty() ? "" : matches.front();
}

}  // namespace dorvane
