#pragma once
// A port text that names a board on the network instead of a COM port:
// "bbs.example.org:23", "10.0.0.5:2323", "[::1]:23", "telnet://host[:port]".
#include <optional>
#include <string_view>

#include "platform/links/network_address.h"

namespace dorvane {

using TelnetAddress = NetworkAddress;

// The board a port text names, or nothing when it names none (a COM port,
// a device path, a text that is no address). A host needs its port unless
// the text begins with "telnet://", where the port defaults to 23.
std::optional<TelnetAddress> ParseTelnetAddress(std::string_view port_text);

}  // namespace dorvane
