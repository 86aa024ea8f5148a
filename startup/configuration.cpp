#include "startup/configuration.h"

#include "platform/dos/files.h"
#include "platform/base/run_time_error.h"
#include "startup/config_lines.h"
#include "startup/error_handler.h"

namespace dorvane {
namespace {

// A failure names the file as the configuration file.
std::unique_ptr<TextInput> OpenConfigurationFile(const Text& name) {
  try {
    return TextInput::open(name);
  } catch (const RunTimeError& e) {
    throw RunTimeError(e.number(), "configuration file " + (e.cause().empty() ? name : e.cause()));
  }
}

}  // namespace

void LoadConfiguration(Session& s) {
  int ch = s.p.channels.free_channel();
  s.FilesInUse[2] = s.ConfigFileName;
  TextInput& file = s.p.channels.attach(ch, OpenConfigurationFile(s.ConfigFileName));
  int k = 1;
  while (!file.at_end()) {
    s.ConfigText(k) = file.read_line();
    s.ConfigValue(k) = number_of(s.ConfigText(k));
    long semicolon = find(1, s.ConfigText(k), ";");
    if (semicolon > 0) s.ConfigText(k) = left(s.ConfigText(k), semicolon - 1);
    ++k;
    if (k > config_line::kLimit + 1) {
      s.WriteLine("CONFIG FILE MAXIMUM LIMIT HAS BEEN EXCEEDED!");
      ExitSequence(s, 1,
                   "dorvane: configuration file " + s.ConfigFileName + ": more than " +
                       std::to_string(config_line::kLimit) + " lines");
    }
  }
  s.p.channels.close(ch);
  // The start and final factors are written as percentages.
  for (int first : {config_line::kSellingFirstFactor, config_line::kBuyingFirstFactor}) {
    for (int commodity = 1; commodity <= 3; ++commodity) {
      int i = config_line::Haggling(first, commodity);
      s.ConfigValue(i) = s.ConfigValue(i) / 100;
      s.ConfigValue(i + 1) = s.ConfigValue(i + 1) / 100;  // the final factor
    }
  }
}

}  // namespace dorvane
