/*
 * Turns the words before the port into a CommandOptions. ParseCommandOptions looks each word up in
 * kOptions and runs the row's apply, which stores the value or sets options.error; the first error
 * ends the walk. The first word without a row, or the one after "--", becomes first_operand. An
 * option given twice keeps its last value.
 */
#include "startup/command_options.h"

#include <charconv>
#include <string_view>

#include "platform/base/text.h"

namespace dorvane {
namespace {

// A whole number from 0 to most; anything else is said in options.error.
int Count(CommandOptions& o, std::string_view option, std::string_view text, int most) {
  int value = 0;
  // Four characters at most keep value within 9999, so it cannot overflow. Leading zeros count
  // towards the length: "0099" is 99, "00099" is refused.
  bool fits = !text.empty() && text.size() <= 4;
  for (char c : text) {
    if (c < '0' || c > '9') fits = false;
    if (fits) value = value * 10 + (c - '0');
  }
  if (!fits || value > most) {
    o.error = std::string(option) + " takes a whole number from 0 to " + std::to_string(most) + ", not \"" +
              std::string(text) + "\"";
    return -1;
  }
  return value;
}

// One row per option. An option with a value takes the next word.
struct OptionRow {
  std::string_view name, alias;
  bool takes_value;
  // The lambdas in the table capture nothing, so they convert to this plain pointer. value is null
  // when takes_value is false.
  void (*apply)(CommandOptions& options, const char* value);
};

constexpr OptionRow kOptions[] = {
    {"--help", "-h", false, [](CommandOptions& o, const char*) { o.help = true; }},
    {"--version", "", false, [](CommandOptions& o, const char*) { o.version = true; }},
    {"--log", "", true, [](CommandOptions& o, const char* file) { o.log_path = file; }},
    {"--log-raw", "", true, [](CommandOptions& o, const char* file) { o.raw_log_path = file; }},
    {"--name", "", true, [](CommandOptions& o, const char* name) { o.board_name = name; }},
    {"--modem-init", "", true, [](CommandOptions& o, const char* text) { o.modem_init = text; }},
    {"--dial", "", true, [](CommandOptions& o, const char* text) { o.dial = text; }},
    {"--redial", "", true, [](CommandOptions& o, const char* n) { o.redials = Count(o, "--redial", n, 99); }},
    {"--redial-delay", "", true,
     [](CommandOptions& o, const char* n) { o.redial_delay_seconds = Count(o, "--redial-delay", n, 3600); }},
    {"--book", "", false, [](CommandOptions& o, const char*) { o.book = true; }},
    {"--board", "", true, [](CommandOptions& o, const char* name) { o.board = name; }},
    {"--import", "", true, [](CommandOptions& o, const char* file) { o.import_path = file; }},
    {"--sector", "", true, [](CommandOptions& o, const char* name) { o.sector = upper(name); }},
    {"--login-script", "", true, [](CommandOptions& o, const char* file) { o.login_script = file; }},
    {"--password-fd", "", true,
     [](CommandOptions& o, const char* fd) {
       std::string_view text = fd;
       int n = 0;
       auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
       // The whole word must be the number, so "3x" fails, as does an empty word. Descriptors 0 to
       // 2 are the standard streams.
       if (error != std::errc() || end != text.data() + text.size() || n < 3)
         o.error = "--password-fd takes a descriptor number from 3 on";
       else
         o.password_fd = n;
     }},
};

const OptionRow* FindOption(std::string_view word) {
  // Only exact matches count, so "--log=x" is taken for the port. Without the alias check an empty
  // word would match the first row that has no alias.
  for (const OptionRow& row : kOptions)
    if (word == row.name || (!row.alias.empty() && word == row.alias)) return &row;
  return nullptr;
}

}  // namespace

CommandOptions ParseCommandOptions(int argc, char** argv) {
  CommandOptions options;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    const OptionRow* row = FindOption(word);
    if (!row) break;  // the port: a wrong one still gets the usage screen or an error screen
    const char* value = nullptr;
    if (row->takes_value) {
      if (i + 1 >= argc) {
        options.error = std::string(word) + " needs a value";
        break;
      }
      // The next word is taken whatever it looks like: "--log --help" logs to a file named
      // "--help".
      value = argv[++i];
    }
    row->apply(options, value);
    if (!options.error.empty()) break;
  }
  // Equals argc when no operand follows the options.
  options.first_operand = i;
  // Checked only without an earlier error, so that the first message stands. An empty --modem-init
  // still counts as given, an empty --dial does not.
  if (options.error.empty() && options.asks_for_modem() && options.dial.empty())
    options.error = "--modem-init, --redial and --redial-delay go with --dial";
  return options;
}

}  // namespace dorvane
