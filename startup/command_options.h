#pragma once
// dorvane's own options, given before the port:
//   dorvane [--log FILE] [--log-raw FILE] PORT SPEED [CONFIG]
// The command tail that start-up splits is what follows them.
#include <string>

namespace dorvane {

struct CommandOptions {
  std::string log_path;      // --log FILE: readable text of what the board sent
  std::string raw_log_path;  // --log-raw FILE: the received bytes exactly
  int first_argument = 1;    // argv index where the command tail begins
  std::string error;         // a malformed option, for the user; "" when none
};

// Reads options from argv[1] on, up to the first word that is not one (or
// "--", which ends them and is not part of the tail).
CommandOptions ParseCommandOptions(int argc, const char* const* argv);

// The usage text that --help prints.
extern const char* const kUsageText;

}  // namespace dorvane
