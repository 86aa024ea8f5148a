#pragma once
// The player's macros: DORVANE.MAC beside the configuration file, numbered
// lines as in DORVANE.CFG. Lines 1-10 are Shift-F1..F10, 11-20 Ctrl-F1..F10,
// 21-30 Alt-F1..F10; a line holds the text the key sends, then optionally
// ";" and a comment. Escapes: ^M CR (any ^letter its control byte), ^[ Esc,
// ^^ a caret, ^; a semicolon, ^~ a one-second pause.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"

namespace dorvane {

inline constexpr int kMacroKeys = 30;
inline constexpr const char* kMacroFileName = "DORVANE.MAC";

// A macro is the text sent between its pauses: "ab^~cd" is {"ab", "cd"}.
// No pieces: the key has no macro.
using Macro = std::vector<Text>;

struct MacroFile {
  std::array<Macro, kMacroKeys + 1> macros{};  // 1 to kMacroKeys
  // One line for each line that could not be read, naming file and line.
  std::vector<std::string> problems;
};

// The macro file that goes with a configuration file: in its folder.
std::string MacroFileFor(const std::string& config_file_name);
// Where the line's text ends and its comment begins: at its first ";"
// that no "^" escapes; the line's length when it has none.
size_t MacroTextEnd(std::string_view line);
// Line k's macro; false with the reason when the line cannot be read.
bool ParseMacroLine(std::string_view line, Macro* macro, std::string* error);
// Reads the file; a missing one holds no macros. Bad lines are left out
// and told in problems, the rest kept.
MacroFile ReadMacroFile(const std::string& path);
// The macro line of a key (1 to 30 for Shift-, Ctrl-, Alt-F1..F10), 0 for
// any other key.
int MacroLineOfKey(std::string_view key);
// "Shift-F1", ... "Alt-F10" for lines 1 to 30.
std::string MacroKeyName(int line);

}  // namespace dorvane
