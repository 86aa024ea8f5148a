#pragma once
// The board's side of telnet for --listen, on dorvane's own codec: it offers
// what a BBS offers (echo, no go-ahead, binary) and asks for the terminal's
// type and window, so that the game sees only the terminal's data bytes.
#include <string>
#include <string_view>

#include "platform/links/telnet_codec.h"

namespace gamesim {

dorvane::TelnetProfile BoardProfile();

class BoardTelnet {
 public:
  BoardTelnet();
  // The negotiation that goes out before the greeting.
  std::string opening();
  // The terminal's bytes: returns its data bytes; the answers to its
  // commands are appended to wire_out.
  std::string from_terminal(std::string_view wire, std::string& wire_out);
  // The game's bytes as they go on the wire.
  std::string to_terminal(std::string_view data);
  // One line on what was agreed, for the end of the session.
  std::string summary() const;

 private:
  dorvane::TelnetCodec codec_;
};

}  // namespace gamesim
