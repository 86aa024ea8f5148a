#pragma once
// zaxinfo's command line and its whole run.
#include <functional>
#include <optional>

#include "platform/base/text.h"

namespace dorvane {

struct InfoStart {
  bool from_dorvane = false;  // started by dorvane's Alt-F
  Text dorvane_command_line;  // dorvane is started with its words when zaxinfo was started by hand
  Text sector_file;           // the .ZAX file's path
};

// "::" + dorvane's command line + " " + data path and board name: the board
// is the shortest blank-separated tail naming an existing .ZAX file (paths
// may hold blanks), else the last word. By hand: the file's path, with or
// without ".ZAX". nullopt for an empty command line.
std::optional<InfoStart> ParseInfoCommandLine(const Text& tail, const std::function<bool(const Text&)>& is_file);

int ZaxinfoMain(int argc, char** argv);

}  // namespace dorvane
