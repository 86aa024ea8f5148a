#include "startup/command_options.h"

#include <charconv>
#include <string_view>

#include "platform/base/text.h"

namespace dorvane {
namespace {

// One row per option. An option with a value takes the next word.
struct OptionRow {
  std::string_view name, alias;
  bool takes_value;
  void (*apply)(CommandOptions& options, const char* value);
};

constexpr OptionRow kOptions[] = {
    {"--help", "-h", false, [](CommandOptions& o, const char*) { o.help = true; }},
    {"--version", "", false, [](CommandOptions& o, const char*) { o.version = true; }},
    {"--log", "", true, [](CommandOptions& o, const char* file) { o.log_path = file; }},
    {"--log-raw", "", true, [](CommandOptions& o, const char* file) { o.raw_log_path = file; }},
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
       if (error != std::errc() || end != text.data() + text.size() || n < 3)
         o.error = "--password-fd takes a descriptor number from 3 on";
       else
         o.password_fd = n;
     }},
};

const OptionRow* FindOption(std::string_view word) {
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
      value = argv[++i];
    }
    row->apply(options, value);
    if (!options.error.empty()) break;
  }
  options.first_operand = i;
  return options;
}

}  // namespace dorvane
