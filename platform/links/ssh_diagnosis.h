#pragma once
// What an SSH client's messages say went wrong when it ended before the
// session began.
#include <string>
#include <string_view>

namespace dorvane {

struct SshFailure {
  int number;         // the run-time error: 151 ... 157
  std::string cause;  // in plain words: "authentication failed"
  std::string said;   // the client's last line, printable characters only
};

SshFailure DiagnoseSshFailure(std::string_view client_messages);

// True when the messages tell of a session that was open and has closed
// ("Connection to HOST closed."), however the client ended.
bool SshSessionClosed(std::string_view client_messages);

}  // namespace dorvane
