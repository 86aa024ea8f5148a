/*
 * Adapts the telnet codec to plain strings: each call feeds the codec and then drains its output
 * with take_output, so no wire bytes are left waiting inside it.
 */
#include "sim/telnet_transport.h"

namespace gamesim {

using namespace dorvane::telnet_option;
using dorvane::telnet_command::kDo;
using dorvane::telnet_command::kWill;

// Options opened with WILL have their first flag set in accepted, those opened with DO their
// second. Binary is asked for in both directions and so appears twice in opening.
dorvane::TelnetProfile BoardProfile() {
  dorvane::TelnetProfile p;
  p.accepted = {
      {kBinary, true, true},      {kSuppressGoAhead, true, true}, {kEcho, true, false},
      {kWindowSize, false, true}, {kTerminalType, false, true},
  };
  p.opening = {{kWill, kEcho}, {kWill, kSuppressGoAhead}, {kWill, kBinary},
               {kDo, kBinary}, {kDo, kWindowSize},        {kDo, kTerminalType}};
  p.ask_terminal_type = true;
  return p;
}

BoardTelnet::BoardTelnet() : codec_(BoardProfile()) {}

std::string BoardTelnet::opening() {
  codec_.open();
  return codec_.take_output();
}

std::string BoardTelnet::from_terminal(std::string_view wire, std::string& wire_out) {
  std::string data;
  codec_.receive(wire, data);
  // Appended, not assigned, so bytes already waiting in the caller's buffer go out first.
  wire_out += codec_.take_output();
  return data;
}

std::string BoardTelnet::to_terminal(std::string_view data) {
  codec_.send(data);
  return codec_.take_output();
}

std::string BoardTelnet::summary() const {
  auto [columns, rows] = codec_.peer_window();
  auto on = [](bool b) { return b ? "on" : "off"; };
  return "telnet: terminal type \"" + codec_.peer_terminal_type() + "\", window " + std::to_string(columns) + "x" +
         std::to_string(rows) + ", binary in " + on(codec_.remote_enabled(kBinary)) + ", binary out " +
         on(codec_.local_enabled(kBinary)) + ", echo " + on(codec_.local_enabled(kEcho));
}

}  // namespace gamesim
