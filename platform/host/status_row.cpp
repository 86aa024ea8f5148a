#include "platform/host/status_row.h"

#include <algorithm>

namespace dorvane {

StatusRowText MakeStatusRow(const CallStatus& call, std::chrono::steady_clock::time_point now, int width) {
  using std::chrono::minutes;
  const auto elapsed = std::chrono::floor<minutes>(std::max(now - call.since, now - now));
  const long total = elapsed.count();
  std::string time = std::to_string(total / 60) + ":" + (total % 60 < 10 ? "0" : "") + std::to_string(total % 60);
  const std::string keys = "Alt-Z keys  Alt-G hang up  Alt-X exit ";
  std::string middle = " | " + call.line + " | " + time + " | log " + (call.log_on ? "on" : "off") + " | ";
  // The board's name gives way first; what is left over is the bar.
  const size_t room = static_cast<size_t>(std::max(width, 0));
  std::string board = " " + call.board;
  const size_t fixed = middle.size() + keys.size();
  if (board.size() + fixed > room) board.resize(fixed < room ? room - fixed : 0);
  std::string text = board + middle;
  text.append(room > text.size() + keys.size() ? room - text.size() - keys.size() : 0, ' ');
  text += keys;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  text.resize(room, ' ');
  return {text, call.since + elapsed + minutes(1)};
}

}  // namespace dorvane
