// The real terminal: StartUp on the user's terminal.
#include "platform/line_hand_over.h"
#include "platform/process.h"
#include "startup/host_program.h"
#include "startup/start_up.h"

namespace dorvane {

int DorvaneMain(int argc, char** argv) {
  // What a hand-over left is taken out of the environment at once: a tool
  // started from Alt-S's shell is started by hand and sees no line.
  ForgetDorvaneArguments();
  ReceiveHandedOverLine();
  return RunOnHostTerminal(argc, argv, HostProgram{.name = "dorvane", .teletype_without_display = true, .is_dorvane = true}, [](Session& s) { StartUp(s); });
}

}  // namespace dorvane
