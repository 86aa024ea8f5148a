#pragma once
// dorvane's side of a hand-over: the tool runs as dorvane's child, on the
// user's terminal (a full-screen tool) or with its output on dorvane's own
// console (a tool that reports and ends: zaxcon). Meanwhile the line stays
// open and what the board sends is held for the dorvane that starts over.
#include <memory>
#include <string>

#include "platform/dos/process.h"
#include "platform/host/host_screen.h"
#include "platform/links/byte_link.h"
#include "platform/platform.h"

namespace dorvane {

struct ToolReturn {
  // The line, what was held read first; null when none was open.
  std::unique_ptr<ByteLink> line;
  std::string line_open_string;
  std::string notice;  // one line when the tool ended badly or did not start; "" otherwise
};

// Closes every channel but the line, runs the tool until it ends, and
// leaves the history with the last screen and one row that marks the
// hand-over. record ("NAME=value") tells the tool that dorvane started it.
// host is null when there is no terminal display to give to the tool.
ToolReturn RunToolHoldingLine(Platform& p, HostScreen* host, const HandOver& hand_over, const std::string& self_path,
                              const std::string& record);

}  // namespace dorvane
