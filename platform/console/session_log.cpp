#include "platform/console/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/write_all.h"

namespace dorvane {

SessionLog::~SessionLog() { close(); }

namespace {

bool IsRegularFile(const struct stat& st) { return S_ISREG(st.st_mode); }

}  // namespace

void SessionLog::Open(File& file, const std::string& path) {
  Close(file);
  file.path = path;
  // Only a regular file: a FIFO no one reads, or a device, would stop the
  // terminal in the middle of a write with the user's keys unheard.
  const std::string refused = "cannot open the log " + path + ": not a regular file";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !IsRegularFile(st)) {
    file.failure = refused;
    return;
  }
  // Close-on-exec: a sibling tool or the shell never holds the log open.
  // Private to the user: the board's text may hold what is nobody else's.
  // Non-blocking: a FIFO put there since the look above does not hold the open.
  file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (file.fd < 0) {
    file.failure = "cannot open the log " + path + ": " + std::strerror(errno);
    return;
  }
  if (::fstat(file.fd, &st) < 0 || !IsRegularFile(st)) {
    file.failure = refused;
    Close(file);
    return;
  }
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
}

void SessionLog::Write(File& file, std::string_view bytes) {
  if (file.fd < 0 || WriteAll(file.fd, bytes)) return;
  file.failure = "cannot write the log " + file.path + ": " + std::strerror(errno);
  Close(file);
}

void SessionLog::Close(File& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

void SessionLog::open_text(const std::string& path) { Open(text_, path); }
void SessionLog::open_raw(const std::string& path) { Open(raw_, path); }

void SessionLog::start_text_session(const std::string& heading) {
  if (text_.fd < 0) return;
  // After an earlier session that ended inside a line, the heading starts a new one.
  char last = '\n';
  const off_t size = ::lseek(text_.fd, 0, SEEK_END);
  if (int fd = size > 0 ? ::open(text_.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1; fd >= 0) {
    if (::pread(fd, &last, 1, size - 1) != 1) last = '\n';
    ::close(fd);
  }
  Write(text_, (last == '\n' ? "" : "\n") + heading + "\n");
}

void SessionLog::received(std::string_view bytes) {
  if (secret_.empty()) return write_received(bytes);
  std::string text = held_ + std::string(bytes);
  for (size_t at = text.find(secret_); at != std::string::npos; at = text.find(secret_, at + secret_.size()))
    text.replace(at, secret_.size(), secret_.size(), '*');
  size_t hold = std::min(text.size(), secret_.size() - 1);
  while (hold > 0 && text.compare(text.size() - hold, hold, secret_, 0, hold) != 0) --hold;
  held_ = text.substr(text.size() - hold);
  text.resize(text.size() - hold);
  write_received(text);
}

void SessionLog::write_received(std::string_view bytes) {
  if (raw_.fd >= 0) Write(raw_, bytes);
  if (text_.fd >= 0) Write(text_, text_of_.convert(bytes));
}

std::string SessionLog::take_notice() {
  std::string notice;
  for (File* file : {&text_, &raw_}) {
    if (file->failure.empty()) continue;
    notice += "\r\ndorvane: " + file->failure + "; going on without it.\r\n";
    file->failure.clear();
  }
  return notice;
}

void SessionLog::close() {
  write_received(std::exchange(held_, std::string()));
  if (text_.fd >= 0) Write(text_, text_of_.finish());
  Close(text_);
  Close(raw_);
}

}  // namespace dorvane
