// The real terminal: StartUp on the user's terminal.
#include <cstdio>

#include "platform/line_hand_over.h"
#include "platform/process.h"
#include "startup/command_options.h"
#include "startup/host_program.h"
#include "startup/program_info.h"
#include "startup/start_up.h"

namespace dorvane {

int DorvaneMain(int argc, char** argv) {
  // What a hand-over left is taken out of the environment at once: a tool
  // started from Alt-S's shell is started by hand and sees no line.
  ForgetDorvaneArguments();
  ReceiveHandedOverLine();
  CommandOptions options = ParseCommandOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "dorvane: %s (dorvane --help lists the options)\n", options.error.c_str());
    return 2;
  }
  if (options.help) return PrintUsage(DorvaneUsage());
  if (options.version) return PrintVersion("dorvane");
  HostProgram program{.name = "dorvane",
                      .teletype_without_display = true,
                      .is_dorvane = true,
                      .first_operand = options.first_operand};
  return RunOnHostTerminal(argc, argv, program, [&options](Session& s) {
    if (!options.log_path.empty()) s.p.log.open_text(options.log_path);
    if (!options.raw_log_path.empty()) s.p.log.open_raw(options.raw_log_path);
    StartUp(s);
  });
}

}  // namespace dorvane
