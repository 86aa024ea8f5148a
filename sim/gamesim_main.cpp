// gamesim: the game stand-in as a program (see sim/README.md).
#include <cstdio>
#include <string>
#include <vector>

#include "sim/game.h"
#include "sim/options.h"
#include "sim/transport.h"

// Parses the command line, runs one Game through Serve and exits with its result; without options,
// the parser's message goes to standard output for exit code 0, otherwise to standard error.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  gamesim::ParseResult parsed = gamesim::ParseOptions(args);
  if (!parsed.options) {
    std::fputs(parsed.message.c_str(), parsed.exit_code == 0 ? stdout : stderr);
    if (parsed.exit_code != 0) std::fputc('\n', stderr);
    return parsed.exit_code;
  }
  gamesim::Game game(*parsed.options);
  std::string error;
  int rc = gamesim::Serve(game, *parsed.options, error);
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return rc;
}
