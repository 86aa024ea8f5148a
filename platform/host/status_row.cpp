#include "platform/host/status_row.h"

#include <algorithm>

namespace dorvane {
namespace {

// Alt-Z is named on the main screen itself; the keys it does not list are named here.
constexpr const char* kKeys = "Alt-T files  Alt-G hang up  Alt-X exit ";
// The board's name keeps this much before the line's text gives way, and
// the line this much ("telnet 57600") before the rest of the name does.
constexpr size_t kShortestName = 8, kShortestLine = 12;

std::string Row(const std::string& board, const std::string& line, const std::string& time, bool log_on,
                const std::string& keys, size_t room) {
  std::string text = (board.empty() ? "" : " " + board) + " | " + line + " | " + time + " | log " + (log_on ? "on" : "off") + " | ";
  text.append(room > text.size() + keys.size() ? room - text.size() - keys.size() : 0, ' ');
  return text + keys;
}

}  // namespace

StatusRowText MakeStatusRow(const CallStatus& call, std::chrono::steady_clock::time_point now, int width) {
  using std::chrono::minutes;
  const auto elapsed = std::chrono::floor<minutes>(std::max(now - call.since, now - now));
  const long total = elapsed.count();
  std::string time = std::to_string(total / 60) + ":" + (total % 60 < 10 ? "0" : "") + std::to_string(total % 60);
  const size_t room = static_cast<size_t>(std::max(width, 0));
  std::string board = call.board, line = call.line;
  std::string text = Row(board, line, time, call.log_on, kKeys, room);
  if (text.size() > room) {
    // The name gives way down to its first letters, then the line from its
    // left (a device's path ends in its name), then the rest of the name.
    size_t over = text.size() > room ? text.size() - room : 0;
    size_t cut = std::min(over, board.size() > kShortestName ? board.size() - kShortestName : 0);
    board.resize(board.size() - cut);
    over -= cut;
    if (over > 0 && line.size() > kShortestLine) {
      cut = std::min(over, line.size() - kShortestLine);
      line = "..." + line.substr(cut + 3);
      over -= cut;
    }
    board.resize(board.size() - std::min(over, board.size()));
    text = Row(board, line, time, call.log_on, kKeys, room);
  }
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  text.resize(room, ' ');
  return {text, call.since + elapsed + minutes(1)};
}

}  // namespace dorvane
