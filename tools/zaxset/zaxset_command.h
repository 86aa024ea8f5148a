#pragma once
// zaxset's command line and its whole run.
#include "platform/base/text.h"

namespace dorvane {

struct SetupStart {
  bool from_dorvane = false;  // started by dorvane's F6: "::" + dorvane's command line
  Text dorvane_command_line;  // after "::": dorvane is started with its words when zaxset was started by hand
  Text config_path;
};

// "::" + dorvane's command line: the configuration file is its third word
// on (the rules of dorvane's own split), "DORVANE.CFG" without one. Any
// other tail names the file; an empty one means "DORVANE.CFG".
SetupStart ParseSetupCommandLine(const Text& tail);

int ZaxsetMain(int argc, char** argv);

}  // namespace dorvane
