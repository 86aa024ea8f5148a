#pragma once
// A port text that names a board reached over SSH: "ssh://[USER@]HOST[:PORT]".
#include <optional>
#include <string>
#include <string_view>

#include "platform/links/network_address.h"

namespace dorvane {

struct SshAddress {
  std::string user;      // empty: the SSH client's own choice (its configuration, else the local name)
  NetworkAddress board;  // port empty: the client's own choice (its configuration, else 22)
};

// The board the text names, or nothing when it is no SSH address. The user
// and the host never begin with "-", so neither can pass for a client option.
std::optional<SshAddress> ParseSshAddress(std::string_view port_text);

// The address as a port text again, for messages: "ssh://bob@[::1]:2222".
std::string SshAddressText(const SshAddress& address);

}  // namespace dorvane
