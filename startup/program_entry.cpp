// The real terminal: StartUp on the user's terminal.
#include <cstdio>

#include "platform/line_hand_over.h"
#include "platform/process.h"
#include "startup/command_options.h"
#include "startup/host_program.h"
#include "startup/start_up.h"

namespace dorvane {

int DorvaneMain(int argc, char** argv) {
  // What a hand-over left is taken out of the environment at once: a tool
  // started from Alt-S's shell is started by hand and sees no line.
  ForgetDorvaneArguments();
  ReceiveHandedOverLine();
  const CommandOptions options = ParseCommandOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "dorvane: %s\n\n%s", options.error.c_str(), kUsageText);
    return 2;
  }
  const HostProgram program{.name = "dorvane",
                            .teletype_without_display = true,
                            .first_argument = options.first_argument,
                            .is_dorvane = true};
  return RunOnHostTerminal(argc, argv, program, [&options](Session& s) {
    if (!options.log_path.empty()) s.p.log.open_text(options.log_path);
    if (!options.raw_log_path.empty()) s.p.log.open_raw(options.raw_log_path);
    StartUp(s);
  });
}

}  // namespace dorvane
