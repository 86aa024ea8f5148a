#include "startup/configuration.h"

#include "platform/files.h"
#include "startup/error_handler.h"

namespace dorvane {

void LoadConfiguration(Session& s) {
  int ch = s.p.channels.free_channel();
  s.FilesInUse[2] = s.ConfigFileName;
  TextInput& file = s.p.channels.attach(ch, TextInput::open(s.ConfigFileName));
  int k = 1;
  while (!file.at_end()) {
    s.ConfigText(k) = file.read_line();
    s.ConfigValue(k) = number_of(s.ConfigText(k));
    long semicolon = find(1, s.ConfigText(k), ";");
    if (semicolon > 0) s.ConfigText(k) = left(s.ConfigText(k), semicolon - 1);
    ++k;
    if (k > 50) {
      s.WriteLine("CONFIG FILE MAXIMUM LIMIT HAS BEEN EXCEEDED!");
      ExitSequence(s, 1);
    }
  }
  s.p.channels.close(ch);
  // The start and final factors are written as percentages.
  for (int i = 21; i <= 36; i += 3) {
    s.ConfigValue(i) = s.ConfigValue(i) / 100;
    s.ConfigValue(i + 1) = s.ConfigValue(i + 1) / 100;
  }
}

}  // namespace dorvane
