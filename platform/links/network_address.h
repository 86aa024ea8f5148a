#pragma once
// A board's place on the network as a port text gives it: "host[:port]",
// "[v6-address][:port]", perhaps after a scheme such as "telnet://".
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

struct NetworkAddress {
  std::string host;      // the name or address, without brackets
  std::string port;      // decimal, 1 to 65535; empty when the text gives none
  bool numeric = false;  // given in brackets: an IPv6 address, never looked up
};

// Removes the scheme (any case) and a trailing "/" from text; false, text
// untouched, when it does not begin with the scheme.
bool TakeScheme(std::string_view& text, std::string_view scheme);

// The host and the port the text names, or nothing when it is no address.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text);

}  // namespace dorvane
