/*
 * Pairs terminfo capability names with PC scan codes and teaches the decoder the sequences the
 * terminal has for them. The table is built at the first call and kept. Its order matters: keys
 * with modifiers are added first and plain keys last, which is how the plain key wins a shared
 * sequence.
 */
#include "platform/host/terminfo_keys.h"

#include <vector>

#include "platform/base/extended_keys.h"

namespace dorvane {

namespace {

struct KeyCapability {
  std::string name;
  int scan;
};

// The codes of F1 to F10 run on from kF1; F11 and F12 have constants of their own.
int FunctionKey(int n) { return n <= 10 ? scan::kF1 + n - 1 : n == 11 ? scan::kF11 : scan::kF12; }

// The capabilities of keys with modifiers, then those of plain keys.
std::vector<KeyCapability> KeyCapabilities() {
  std::vector<KeyCapability> modified, plain;
  static constexpr int kGroupModifiers[] = {0,
                                            modifier::kShift,
                                            modifier::kCtrl,
                                            modifier::kCtrl | modifier::kShift,
                                            modifier::kAlt,
                                            modifier::kAlt | modifier::kShift};
  for (int i = 1; i <= 63; ++i) {
    // Twelve keys to a group: i = 14 gives group 1 and n = 2, Shift-F2.
    const int group = (i - 1) / 12, n = (i - 1) % 12 + 1;
    const int code = ModifiedScanCode(FunctionKey(n), kGroupModifiers[group]);
    (group == 0 ? plain : modified).push_back({"kf" + std::to_string(i), code});
  }
  struct Cursor {
    const char *plain, *shifted, *extended;
    int scan;
  };
  static constexpr Cursor kCursors[] = {
      {"kcuu1", "kri", "kUP", scan::kUp},     {"kcud1", "kind", "kDN", scan::kDown},
      {"kcub1", "kLFT", "kLFT", scan::kLeft}, {"kcuf1", "kRIT", "kRIT", scan::kRight},
      {"khome", "kHOM", "kHOM", scan::kHome}, {"kend", "kEND", "kEND", scan::kEnd},
      {"kpp", "kPRV", "kPRV", scan::kPgUp},   {"knp", "kNXT", "kNXT", scan::kPgDn},
      {"kich1", "kIC", "kIC", scan::kIns},    {"kdch1", "kDC", "kDC", scan::kDel},
  };
  for (const Cursor& c : kCursors) {
    plain.push_back({c.plain, c.scan});
    // A shifted cursor key gets the plain key's scan code.
    modified.push_back({c.shifted, c.scan});
    // Only up and down have an extended name of their own; for the others this would add the same
    // name twice.
    if (std::string(c.shifted) != c.extended) modified.push_back({c.extended, c.scan});
    for (int parameter = 3; parameter <= 8; ++parameter) {
      // xterm's parameter is its modifier bits (Shift 1, Alt 2, Ctrl 4) plus one, so kLFT5 passes
      // 4, Ctrl-Left.
      modified.push_back({c.extended + std::to_string(parameter), ModifiedScanCode(c.scan, parameter - 1)});
    }
  }
  modified.push_back({"kcbt", scan::kShiftTab});
  modified.insert(modified.end(), plain.begin(), plain.end());
  return modified;
}

}  // namespace

void AddTerminfoKeys(KeyDecoder& decoder, const std::function<std::string(const char*)>& capability) {
  static const std::vector<KeyCapability> kCapabilities = KeyCapabilities();
  for (const KeyCapability& k : kCapabilities) {
    const std::string sequence = capability(k.name.c_str());
    if (!sequence.empty()) decoder.add(sequence, ExtendedKey(k.scan));
  }
}

}  // namespace dorvane
