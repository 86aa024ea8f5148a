#pragma once
// The serial channel on an SSH session to a board: the system's SSH client
// runs as our child on a pseudo-terminal of ours, which is the link. It uses
// the user's keys, agent, known hosts and configuration as it always does,
// and asks its questions (an unknown host key, a password) on that terminal,
// so on our screen; the answers go to it alone.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/links/byte_link.h"
#include "platform/links/ssh_address.h"

namespace dorvane {

struct SshLinkSettings {
  std::string client = "ssh";                   // the program, found on the PATH
  std::chrono::milliseconds send_limit{10000};  // a board that takes nothing: 24
};

// The client's command line for the address: a terminal forced ("ansi",
// 80x25), no escape character, so every byte passes both ways.
std::vector<std::string> SshCommand(const SshAddress& address, const std::string& client);

// Starts the client; the session is set up while the terminal runs. When the
// client ends before the session began, the link's next look at what is
// waiting raises 151 to 157 with a plain line naming the cause; a session
// that ends afterwards is the board hanging up.
std::unique_ptr<ByteLink> OpenSshLink(const SshAddress& address, const SshLinkSettings& settings);

}  // namespace dorvane
