#pragma once
// What the status row below the console tells of the call: set when the
// line opens (and kept across a hand-over, the call being the same).
#include <chrono>
#include <string>

namespace dorvane {

struct CallStatus {
  bool known = false;                             // false: no line yet, no row
  std::string board;                              // --name, else the port as typed
  std::string line;                               // "telnet 2400", "/dev/ttyS0 2400", "SSH"
  std::chrono::steady_clock::time_point since{};  // when the call began
  bool log_on = false;
};

}  // namespace dorvane
