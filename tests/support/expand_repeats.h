#pragma once
// libvterm 0.1.4 leaves a repeat (ESC [ n b) that ends one column short of
// the right margin with the wrap pending, so the character written next into
// the last column lands on the row below. Terminals repeat by printing the
// character again; the frames fed to libvterm are written out that way.
#include <cctype>
#include <string>
#include <string_view>

namespace dorvane::testing {

// bytes with each "c ESC [ n b" as c written n + 1 times.
inline std::string ExpandRepeats(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[' && !out.empty()) {
      size_t j = i + 2;
      int n = 0;
      while (j < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[j]))) n = n * 10 + (bytes[j++] - '0');
      if (j < bytes.size() && j > i + 2 && bytes[j] == 'b') {
        out.append(static_cast<size_t>(n), out.back());
        i = j;
        continue;
      }
    }
    out += bytes[i];
  }
  return out;
}

}  // namespace dorvane::testing
