/*
 * Makes a temporary directory inside the data path, so that a received file can get its final name
 * by a hard link, which works only within one file system; the destructor deletes whatever was not
 * kept.
 */
#include "program/received_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/base/run_time_error.h"

namespace dorvane {

ReceivingFolder::ReceivingFolder(const std::string& dir) : dir_(dir.empty() ? "." : dir) {
  if (dir_.back() != '/') dir_ += '/';
  std::string templ = dir_ + ".dorvane-receiving-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) raise_from_errno(errno);
  path_ = name.data();
}

ReceivingFolder::~ReceivingFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

long ReceivingFolder::size_of(const std::string& name) const {
  struct stat st {};
  if (name.empty() || name.find('/') != std::string::npos) return -1;
  // lstat does not follow a symbolic link, so a link counts as no file and keep refuses it too.
  if (lstat((path_ + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long>(st.st_size);
}

std::string ReceivingFolder::keep(const std::string& name) {
  if (size_of(name) < 0) return "";
  const std::string from = path_ + "/" + name;
  // With "log" taken this tries "log.1", then on to "log.999"; any error but EEXIST ends it at
  // once, leaving the file here.
  for (int n = 0; n < 1000; ++n) {
    std::string given = n == 0 ? name : name + "." + std::to_string(n);
    // A hard link fails where the name is taken, so nothing is ever replaced.
    if (link(from.c_str(), (dir_ + given).c_str()) == 0) {
      unlink(from.c_str());
      return given;
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

}  // namespace dorvane
