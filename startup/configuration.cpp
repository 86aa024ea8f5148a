#include "startup/configuration.h"

#include <filesystem>
#include <string>

#include "platform/base/program_path.h"
#include "platform/base/run_time_error.h"
#include "platform/dos/files.h"
#include "startup/config_lines.h"
#include "startup/error_handler.h"

namespace dorvane {
namespace {

// The setup tool as the user types it: its name when the shell finds the
// one beside this program, else its path.
std::string SetupToolCommand() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / "zaxset";
  if (ec || !fs::exists(beside, ec)) return "zaxset";
  const std::string found = FindOnPath("zaxset");
  if (!found.empty() && fs::equivalent(found, beside, ec)) return "zaxset";
  return beside.string();
}

// A word for the shell: quoted when it holds anything but the usual file name characters.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A failure names the file as the configuration file; a missing one says
// how to make it.
std::unique_ptr<TextInput> OpenConfigurationFile(const Text& name) {
  try {
    return TextInput::open(name);
  } catch (const RunTimeError& e) {
    if (e.number() == kFileNotFound)
      throw RunTimeError(e.number(), "no " + ShellWord(name) + "; " + ShellWord(SetupToolCommand()) + " " +
                                         ShellWord(name) + " makes one");
    throw RunTimeError(e.number(), "configuration file " + (e.cause().empty() ? name : e.cause()));
  }
}

}  // namespace

ConfigLineReading ReadConfigLine(const Text& line) {
  ConfigLineReading reading{line, number_of(line)};  // the number from the whole line, comment and all
  long semicolon = find(1, line, ";");
  if (semicolon > 0) reading.text = left(line, semicolon - 1);
  return reading;
}

void LoadConfiguration(Session& s) {
  int ch = s.p.channels.free_channel();
  s.FilesInUse[2] = s.ConfigFileName;
  TextInput& file = s.p.channels.attach(ch, OpenConfigurationFile(s.ConfigFileName));
  int k = 1;
  while (!file.at_end()) {
    ConfigLineReading line = ReadConfigLine(file.read_line());
    s.ConfigText(k) = line.text;
    s.ConfigValue(k) = line.value;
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
