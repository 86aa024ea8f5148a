#include "platform/links/telnet_address.h"

namespace dorvane {

std::optional<TelnetAddress> ParseTelnetAddress(std::string_view text) {
  bool scheme = TakeScheme(text, "telnet://");
  std::optional<TelnetAddress> address = ParseNetworkAddress(text);
  if (!address || !address->port.empty()) return address;
  if (!scheme) return std::nullopt;  // "bbs" alone could be a file name
  address->port = "23";
  return address;
}

}  // namespace dorvane
