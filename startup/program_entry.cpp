// The real terminal: StartUp on the user's terminal.
#include <cstdio>

#include "startup/command_options.h"
#include "startup/host_program.h"
#include "startup/start_up.h"

namespace dorvane {

int DorvaneMain(int argc, char** argv) {
  const CommandOptions options = ParseCommandOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "dorvane: %s\n\n%s", options.error.c_str(), kUsageText);
    return 2;
  }
  HostProgram program{"dorvane", true, options.first_argument};
  return RunOnHostTerminal(argc, argv, program, [&options](Session& s) {
    if (!options.log_path.empty()) s.p.log.open_text(options.log_path);
    if (!options.raw_log_path.empty()) s.p.log.open_raw(options.raw_log_path);
    StartUp(s);
  });
}

}  // namespace dorvane
