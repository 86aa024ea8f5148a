#pragma once
// Serves a Game over a pseudo-terminal, a TCP connection or standard input and
// output: received bytes go to the log and the game, replies go out in chunks.
#include <string>

#include "sim/game.h"
#include "sim/options.h"

namespace gamesim {

// Runs until SIGINT/SIGTERM/SIGHUP, the player quitting the game, or (TCP and
// standard input) the other side going away; a pseudo-terminal stays up.
// Returns the exit code; a setup failure writes its message to `error`.
int Serve(Game& game, const Options& options, std::string& error);

}  // namespace gamesim
