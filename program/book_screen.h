#pragma once
// dorvane --book, --board NAME and --import FILE: the board book on the
// user's terminal, a call to one board, a dialing list brought in.
#include "startup/command_options.h"

namespace dorvane {

int BookMain(int argc, char** argv, const CommandOptions& options);

}  // namespace dorvane
