#include "platform/host/status_row.h"

#include <gtest/gtest.h>

namespace dorvane {
namespace {

using namespace std::chrono_literals;

// The row tells the board, the line, the call's time to the minute, the log
// and the keys the key command screen does not list, in exactly the width it
// is given; it changes at the call's next minute, not before.
TEST(StatusRow, TellsTheCallInItsWidthAndChangesWithTheMinute) {
  const auto start = std::chrono::steady_clock::time_point{} + 1000h;
  struct Case {
    std::string board, line;
    bool log_on;
    std::chrono::seconds into_call;
    int width;
    std::string text;
    std::chrono::seconds changes;  // after the start
  };
  const std::string keys = "Alt-T files  Alt-G hang up  Alt-X exit ";
  const std::string usb = "/dev/serial/by-id/usb-FTDI_FT232R-if00 57600";
  const Case cases[] = {
      {"Alpha", "telnet 2400", false, 0s, 80, " Alpha | telnet 2400 | 0:00 | log off | " + std::string(1, ' ') + keys,
       60s},
      {"Alpha", "telnet 2400", true, 59s, 80, " Alpha | telnet 2400 | 0:00 | log on | " + std::string(2, ' ') + keys,
       60s},
      {"Alpha", "telnet 2400", true, 3671s, 80, " Alpha | telnet 2400 | 1:01 | log on | " + std::string(2, ' ') + keys,
       3720s},
      // A long name gives way to its first letters; then a long line loses
      // its beginning before the name goes further.
      {std::string(60, 'N'), "telnet 2400", false, 0s, 80,
       " " + std::string(6, 'N') + " | telnet 2400 | 0:00 | log off | " + keys, 60s},
      {"Alpha Centauri BBS", usb, false, 0s, 80, " Alpha | ...f00 57600 | 0:00 | log off | " + keys, 60s},
      {"Dial", "/tmp/dorvane-e2e.Ab12Cd/modem0 2400", true, 0s, 80,
       " Dial | ...modem0 2400 | 0:00 | log on | " + keys, 60s},
      // A narrow terminal cuts the keys.
      {"Alpha", "telnet 2400", false, 0s, 20, " | telnet 2400 | 0:0", 60s},
      // Control bytes never reach the terminal.
      {"A\x1b[2Jb", "telnet 2400", false, 0s, 80, " A?[2Jb | telnet 2400 | 0:00 | log off | " + keys, 60s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board + " " + std::to_string(c.into_call.count()));
    CallStatus call{true, c.board, c.line, start, c.log_on};
    StatusRowText row = MakeStatusRow(call, start + c.into_call, c.width);
    EXPECT_EQ(row.text, c.text);
    EXPECT_EQ(row.text.size(), static_cast<size_t>(c.width));
    EXPECT_EQ(row.changes, start + c.changes);
  }
}

}  // namespace
}  // namespace dorvane
