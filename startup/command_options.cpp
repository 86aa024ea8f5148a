#include "startup/command_options.h"

#include <array>
#include <string_view>

namespace dorvane {
namespace {

struct OptionRow {
  std::string_view name;
  bool takes_value;
  void (*take)(CommandOptions& options, const char* value);
};

void TakeLog(CommandOptions& o, const char* value) { o.log_path = value; }
void TakeRawLog(CommandOptions& o, const char* value) { o.raw_log_path = value; }

// One row for each option.
constexpr std::array kOptions = {
    OptionRow{"--log", true, TakeLog},
    OptionRow{"--log-raw", true, TakeRawLog},
};

const OptionRow* FindOption(std::string_view word) {
  for (const OptionRow& row : kOptions)
    if (row.name == word) return &row;
  return nullptr;
}

}  // namespace

CommandOptions ParseCommandOptions(int argc, const char* const* argv) {
  CommandOptions options;
  int i = 1;
  while (i < argc) {
    const std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    const OptionRow* row = FindOption(word);
    if (!row) {
      if (word.starts_with("--")) options.error = "unknown option " + std::string(word);
      break;
    }
    if (row->takes_value) {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        options.error = std::string(word) + " needs a file name";
        break;
      }
      row->take(options, argv[i + 1]);
      i += 2;
    } else {
      row->take(options, nullptr);
      ++i;
    }
  }
  options.first_argument = i;
  return options;
}

const char* const kUsageText =
    "Usage: dorvane [OPTIONS] PORT SPEED [CONFIG]\n"
    "\n"
    "Options:\n"
    // --- logs and scrollback ---
    "  --log FILE      append a readable text log of what the board sends to FILE\n"
    "                  (escape sequences removed, code page 437 as UTF-8)\n"
    "  --log-raw FILE  append the bytes the board sends to FILE exactly, for replay\n"
    "\n"
    "Keys beyond the key command screen (Alt-Z):\n"
    "  Alt-B           scrollback: the last 10 000 rows that left the screen;\n"
    "                  PgUp PgDn Up Down Home End move, Esc or Alt-B returns\n";
    // --- end of logs and scrollback ---

}  // namespace dorvane
