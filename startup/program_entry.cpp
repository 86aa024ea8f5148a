// The real terminal: StartUp on the user's terminal.
#include "platform/process.h"
#include "startup/host_program.h"
#include "startup/start_up.h"

namespace dorvane {

int DorvaneMain(int argc, char** argv) {
  // A record left by an earlier dorvane belongs to that hand-over alone: a
  // tool started from Alt-S's shell is started by hand.
  ForgetDorvaneArguments();
  return RunOnHostTerminal(argc, argv, HostProgram{"dorvane", true, true}, [](Session& s) { StartUp(s); });
}

}  // namespace dorvane
