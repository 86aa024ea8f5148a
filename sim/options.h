#pragma once
// Everything that shapes a gamesim run: the transport and the steering options
// that force each branch of the dialogue on demand.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gamesim {

enum class Transport { None, Pty, Listen, Stdio };
// What the game does the first times "C" is pressed, before its computer answers.
enum class ComputerDetour { None, Menu, List, Question };

struct Options {
  // Transport and observation.
  Transport transport = Transport::None;
  int listen_port = 0;
  std::string log_path;
  std::string timed_log_path;   // every byte received, a line each with its time
  size_t chunk = 0;             // 0: write every reply whole
  int chunk_delay_ms = 0;       // pause between chunks
  int reply_delay_ms = 0;       // pause before each reply starts
  std::string formfeed_before;  // a form feed goes out before every occurrence
  std::string freeze_after;     // after the first reply holding it, no more replies

  // The universe and the ship.
  uint64_t seed = 1;
  bool ansi = true;
  int start_sector = 1;
  long credits = 20000;
  int holds = 40;
  int turns = 250;
  long experience = 250;
  bool tame = false;  // no random Ferrengi and no random busts

  // Steering.
  bool no_port = false;           // the start sector has no port
  bool nothing_to_trade = false;  // the start sector's port has nothing to buy or sell
  int final_round = 3;            // the port's final offer follows this many rejected offers
  int refuse_round = 0;           // this counter-offer of every haggle is refused (0: none)
  ComputerDetour computer_detour = ComputerDetour::None;
  int computer_detour_times = 1;
  int ferrengi_move = 0;        // this move meets a Ferrengi ship (0: none)
  bool ferrengi_after = false;  // ... after the autopilot question, not before it
  int stops = -1;               // stop questions on every autopilot trip (-1: planets only)
  bool no_rob = false;          // port menus offer no "<R>"
  bool steal_refused = false;   // "S" at the thieves' prompt gives the command prompt
  int bust = -1;                // this steal is busted (0: never; -1: by chance)
  int page_lines = 20;          // lines per page of the "G" listing

  // Unsolicited lines (messages, radio, time warnings) in this percentage
  // of the replies, at a line end or inside the closing prompt (0: none).
  int interrupt_percent = 0;
};

struct ParseResult {
  std::optional<Options> options;  // empty when the program should stop
  std::string message;             // the error or the help text
  int exit_code = 0;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace gamesim
