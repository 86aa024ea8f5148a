#pragma once
#include "startup/shared/session.h"

namespace dorvane {

// One line of the configuration file as dorvane reads it: the text before
// its first ";", exactly as written (blanks and tabs kept), and the number
// at the start of the whole line. The setup tool reads lines through this too.
struct ConfigLineReading {
  Text text;
  Single value;
};
ConfigLineReading ReadConfigLine(const Text& line);

// Reads ConfigFileName into ConfigText and ConfigValue, percentage lines as factors.
void LoadConfiguration(Session& s);

}  // namespace dorvane
