#pragma once
// Dialing a board through a Hayes modem on the serial line: the init
// string, then the dial string, redialed on a busy or silent line. Written
// against DialLine alone, so a test can play the modem.
#include <chrono>
#include <string>
#include <string_view>

namespace dorvane {

struct DialPlan {
  std::string init = "ATZ";  // "" sends none
  std::string number;        // "5551234" is dialed as ATDT5551234; "AT..." is sent as it is
  int redials = 0;           // tries after the first
  std::chrono::milliseconds redial_delay{5000};
  std::chrono::milliseconds answer_limit{5000};    // for the OK to the init string
  std::chrono::milliseconds connect_limit{60000};  // for the result of a dial
};

// What the dialer talks through: the modem's side of the line, the keys and
// the screen.
class DialLine {
 public:
  struct Event {
    enum Kind { kBytes, kEscape, kTimeout } kind = kTimeout;
    std::string bytes;
  };
  using Clock = std::chrono::steady_clock;
  virtual ~DialLine() = default;
  virtual void send(std::string_view bytes) = 0;
  // Bytes from the modem, Esc typed, or nothing by the deadline.
  virtual Event wait(Clock::time_point deadline) = 0;
  // Text for the user; a line ends with CR LF.
  virtual void show(std::string_view text) = 0;
};

struct DialOutcome {
  enum End { kConnected, kAbandoned, kFailed } end = kFailed;
  std::string result;    // the modem's last result line ("CONNECT 57600"), or why it failed
  std::string leftover;  // what came after the CONNECT line: the board's first bytes
};

DialOutcome DialModem(DialLine& line, const DialPlan& plan);

// The dial command the plan's number stands for.
std::string DialCommand(std::string_view number);

}  // namespace dorvane
