#pragma once
// dorvane's own options, which come before the port:
//   dorvane [OPTION]... PORT SPEED [CONFIG]
// Everything from the first word that is not one of them on (or after
// "--") is the command line proper, split as it always was.
#include <optional>
#include <string>

namespace dorvane {

struct CommandOptions {
  bool help = false;
  bool version = false;
  std::string log_path;      // --log FILE: readable text of what the board sent
  std::string raw_log_path;  // --log-raw FILE: the received bytes exactly
  std::string board_name;    // --name NAME: for the status row and the log; "" is the port
  // Modem dialing on a serial line: --modem-init TEXT, --dial TEXT,
  // --redial N, --redial-delay SECONDS.
  std::optional<std::string> modem_init;
  std::string dial;
  int redials = -1, redial_delay_seconds = -1;  // -1: not given
  bool asks_for_modem() const { return modem_init || !dial.empty() || redials >= 0 || redial_delay_seconds >= 0; }
  bool book = false;         // --book: the board book
  std::string board;         // --board NAME: a call to one board of the book
  std::string import_path;   // --import FILE (with --book): a dialing list into the book
  std::string login_script;  // --login-script FILE: played after the connect
  int password_fd = -1;      // --password-fd N: the password, one line, read at start
  std::string sector;        // --sector NAME: what Enter alone at a board-name field takes
  int first_operand = 1;     // argv index of the port: the command tail starts here
  std::string error;         // an option that wants a value and has none
};

CommandOptions ParseCommandOptions(int argc, char** argv);

// The text of dorvane --help.
const std::string& DorvaneUsage();

}  // namespace dorvane
