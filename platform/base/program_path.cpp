/*
 * Splits paths and looks programs up in the PATH directories, testing each candidate on the file
 * system until one is runnable.
 */
#include "platform/base/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace dorvane {
namespace {

// The path a login shell starts with, as the system gives it.
std::string DefaultPath() {
  // The size counts the closing NUL, which the resize below drops again.
  const size_t size = confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string path(size, '\0');
  confstr(_CS_PATH, path.data(), size);
  path.resize(size - 1);
  return path;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool IsProgram(const std::string& path) {
  struct stat st;
  // Directories can pass the X_OK test too, so the regular-file test is needed.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string search = path ? path : DefaultPath();
  std::string_view dirs = search;
  while (true) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (IsProgram(candidate)) return candidate;
    // The last entry has no colon after it. "a::b" is tried as "a", "." and "b"; a PATH that is
    // set but empty is tried as ".".
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace dorvane
