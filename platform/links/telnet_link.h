#pragma once
// The serial channel on a telnet connection to a board on the network. Above
// the link nothing changes: the chunks hold only the game's data bytes.
#include <chrono>
#include <memory>
#include <string_view>

#include "platform/links/byte_link.h"
#include "platform/links/telnet_address.h"

namespace dorvane {

struct TelnetLinkSettings {
  std::chrono::milliseconds connect_limit{10000};      // then 153, connection timed out
  std::chrono::milliseconds send_limit = kStallLimit;  // a board that takes nothing: 24
  long pace_bits_per_second = 0;                       // 0: received text passes as it comes
  long line_speed = 0;                                 // told the board when it asks (TERMINAL-SPEED)
  ConnectWaits connect;                                // while the connect is under way
};

// The settings for a board opened at the given line speed: the board is told
// that speed, and received text is paced at it when DORVANE_PACE=1 is in the
// environment.
TelnetLinkSettings TelnetSettingsFor(long bits_per_second);

// Resolves the address, connects (each address in turn, within the connect
// limit; connect.wait may throw out of it) and starts the negotiation.
// Raises 151 (name not found), 152 (refused), 153 (timed out), 154 (no
// route) or an errno's number.
std::unique_ptr<ByteLink> OpenTelnetLink(const TelnetAddress& address, const TelnetLinkSettings& settings);

}  // namespace dorvane
