// The real terminal: StartUp on the user's terminal.
#include "startup/host_program.h"
#include "startup/start_up.h"

namespace dorvane {

int DorvaneMain(int argc, char** argv) {
  return RunOnHostTerminal(argc, argv, HostProgram{"dorvane", true}, [](Session& s) { StartUp(s); });
}

}  // namespace dorvane
