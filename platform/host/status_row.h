#pragma once
// The status row: one line below the 80x25 console, on a terminal of 26
// rows or more. Its text changes with the minute of the call, so it is
// redrawn only then.
#include <chrono>
#include <string>

#include "platform/base/call_status.h"

namespace dorvane {

struct StatusRowText {
  std::string text;                               // exactly `width` characters, ASCII
  std::chrono::steady_clock::time_point changes;  // the next minute of the call
};

StatusRowText MakeStatusRow(const CallStatus& call, std::chrono::steady_clock::time_point now, int width);

}  // namespace dorvane
