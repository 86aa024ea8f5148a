// Lines nobody asked for, as a busy board sends them: other players'
// messages, the radio, the time warning. They hold none of the texts a
// terminal waits for ("?", ":", brackets), so they can only get in the way.
#include "sim/format.h"
#include "sim/game.h"
#include "sim/palette.h"

namespace gamesim {

using namespace colour;

std::string Game::UnsolicitedLine() {
  static const char* const kPlayers[] = {"Captain Orion", "Trader Jo", "Mira Voss", "the Iron Duke"};
  static const char* const kMessages[] = {"anyone selling Equipment near Sol", "meet me at the Stardock, I have a deal",
                                          "watch out for the fighters near the rim", "good trading, see you later"};
  Rng& r = interrupt_rng_;
  switch (r.range(0, 2)) {
    case 0: return C(kNote) + "Message from " + kPlayers[r.range(0, 3)] + " - " + kMessages[r.range(0, 3)] + C(kReset);
    case 1:
      return C(kAlarm) + "FedComm radio - a Ferrengi raider was sighted near sector " +
             std::to_string(r.range(1, 1000)) + C(kReset);
    default:
      return C(kAlarm) + "You have " + std::to_string(r.range(1, 59)) + " minutes of playing time left today." +
             C(kReset);
  }
}

// At a line end of the reply, or inside its unfinished last line (the
// prompt): there the game cuts it, says the line and writes the prompt again.
// The cut comes before the prompt's first bracket, parenthesis, "?" or ":",
// so what a terminal waits for ("[T]", "(?=Help)?", "] ?") arrives whole and
// once: a cut behind such a text would have a terminal answer the cut-off
// prompt and then its copy.
void Game::Interrupt(std::string& reply) {
  Rng& r = interrupt_rng_;
  if (!r.chance(opt_.interrupt_percent / 100.0)) return;
  ++interruptions_;
  const std::string line = std::string(kCrLf) + UnsolicitedLine() + kCrLf;
  const size_t last_lf = reply.rfind('\n');
  const size_t prompt = last_lf == std::string::npos ? 0 : last_lf + 1;
  std::vector<size_t> line_ends;
  for (size_t at = reply.find('\n'); at != std::string::npos; at = reply.find('\n', at + 1))
    line_ends.push_back(at + 1);
  const bool in_prompt = prompt < reply.size() && (line_ends.empty() || r.chance(0.5));
  if (in_prompt) {
    const size_t marks = reply.find_first_of("[(?:<", prompt);
    const size_t last = marks == std::string::npos ? reply.size() - 1 : marks;
    const size_t cut = static_cast<size_t>(r.range(static_cast<long>(prompt), static_cast<long>(last)));
    reply = reply.substr(0, cut) + line + reply.substr(prompt);
  } else if (!line_ends.empty()) {
    reply.insert(line_ends[static_cast<size_t>(r.range(0, static_cast<long>(line_ends.size()) - 1))], line);
  } else {
    reply += line;  // nothing was said: the line comes on its own
  }
}

}  // namespace gamesim
