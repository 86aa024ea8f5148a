/*
 * Turns the macro file into texts for the function keys. The line number ties it together:
 * ReadMacroFile stores line k at index k, MacroLineOfKey finds that index from a key and
 * MacroKeyName names it. Faults in the file end up in problems and do not stop the program.
 */
#include "startup/macro_file.h"

#include "platform/base/extended_keys.h"
#include "platform/base/program_path.h"
#include "platform/base/run_time_error.h"
#include "platform/dos/files.h"

namespace dorvane {

std::string MacroFileFor(const std::string& config_file_name) {
  return DirectoryOf(config_file_name) + "/" + kMacroFileName;
}

// "a^;b;c" gives 4, as the ";" at 2 is escaped. A "^" at the very end gives the full length,
// leaving it for ParseMacroLine to refuse.
size_t MacroTextEnd(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '^') {
      ++i;
    } else if (line[i] == ';') {
      return i;
    }
  }
  return line.size();
}

// *macro is written only on success, *error only on failure. Blanks before the comment belong to
// the text.
bool ParseMacroLine(std::string_view line, Macro* macro, std::string* error) {
  line = line.substr(0, MacroTextEnd(line));
  Macro pieces;
  Text text;
  // An empty line must give no pieces, while "^~" gives two empty ones with a pause between.
  const bool any = !line.empty();
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '^') {
      text += c;
      continue;
    }
    if (++i == line.size()) {
      *error = "a ^ ends the line (^^ is a caret)";
      return false;
    }
    const char e = line[i];
    if (e == '~') {
      pieces.push_back(std::move(text));
      text.clear();
    } else if (e == '^' || e == ';') {
      // Tested before the control range, which contains '^' and would turn it into a control byte.
      text += e;
    } else if ((e >= '@' && e <= '_') || (e >= 'a' && e <= 'z')) {
      // Keeps the low five bits: 'M' (0x4d) and 'm' (0x6d) both give 0x0d.
      text += static_cast<char>(e & 0x1f);  // ^M, ^[, ^@ ...
    } else {
      *error = std::string("^") + e + " is no escape (^M CR, ^[ Esc, ^^ caret, ^; semicolon, ^~ pause)";
      return false;
    }
  }
  if (any) pieces.push_back(std::move(text));
  *macro = std::move(pieces);
  return true;
}

MacroFile ReadMacroFile(const std::string& path) {
  MacroFile file;
  std::unique_ptr<TextInput> in;
  try {
    in = TextInput::open(path);
  } catch (const RunTimeError& e) {
    if (e.number() != kFileNotFound)
      file.problems.push_back(path + ": cannot be read (error " + std::to_string(e.number()) + "); no macros");
    return file;
  }
  try {
    // Bad lines count too, so one mistake does not shift the keys of the lines below.
    for (int k = 1; !in->at_end(); ++k) {
      const Text line = in->read_line();
      Macro macro;
      std::string error;
      if (!ParseMacroLine(line, &macro, &error)) {
        file.problems.push_back(path + " line " + std::to_string(k) + ": " + error + "; the line is left out");
      } else if (k <= kMacroKeys) {
        // Index 0 stays empty, matching the 0 MacroLineOfKey gives for other keys.
        file.macros[k] = std::move(macro);
      } else if (!macro.empty()) {
        file.problems.push_back(path + " line " + std::to_string(k) + ": no key has a line past " +
                                std::to_string(kMacroKeys) + "; the line is left out");
      }
    }
  } catch (const RunTimeError& e) {
    file.problems.push_back(path + ": reading stopped (error " + std::to_string(e.number()) + ")");
  }
  return file;
}

// An extended key is a zero byte and a code; the subtraction relies on the Shift, Ctrl and Alt
// groups following each other in tens.
int MacroLineOfKey(std::string_view key) {
  if (key.size() != 2 || key[0] != '\0') return 0;
  const int code = static_cast<unsigned char>(key[1]);
  if (code >= scan::kShiftF1 && code < scan::kAltF1 + 10) return code - scan::kShiftF1 + 1;
  return 0;
}

std::string MacroKeyName(int line) {
  static constexpr const char* kModifiers[] = {"Shift", "Ctrl", "Alt"};
  if (line < 1 || line > kMacroKeys) return "";
  return std::string(kModifiers[(line - 1) / 10]) + "-F" + std::to_string((line - 1) % 10 + 1);
}

}  // namespace dorvane
