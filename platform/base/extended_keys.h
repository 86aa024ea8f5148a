#pragma once
// The extended keys as poll-key delivers them: byte 0, then the PC scan code.
#include <string>

namespace dorvane {

namespace scan {
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67,
                     kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                     kIns = 82, kDel = 83;
inline constexpr int kAltS = 31, kAltF = 33, kAltG = 34, kAltH = 35, kAltZ = 44, kAltX = 45, kAltC = 46, kAltB = 48;
inline constexpr int kShiftTab = 15;
// Fn with a modifier, n = 1 to 10: kShiftF1 + n - 1, and so on.
inline constexpr int kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
inline constexpr int kShiftF11 = 135, kShiftF12 = 136, kCtrlF11 = 137, kCtrlF12 = 138, kAltF11 = 139, kAltF12 = 140;
// The enhanced keyboard's Ctrl and Alt with the cursor keys.
inline constexpr int kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119,
                     kCtrlPgUp = 132, kCtrlUp = 141, kCtrlDown = 145, kCtrlIns = 146, kCtrlDel = 147;
inline constexpr int kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155, kAltRight = 157, kAltEnd = 159,
                     kAltDown = 160, kAltPgDn = 161, kAltIns = 162, kAltDel = 163;
}  // namespace scan

inline std::string ExtendedKey(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }

}  // namespace dorvane
