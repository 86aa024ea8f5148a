// Placeholder: transcript and plain drawing only, until the ANSI interpreter lands.
#include "platform/console.h"

namespace dorvane {

std::string VirtualDisplay::row_text(int r) const {
  std::string out;
  for (const Cell& cell : cells[r - 1]) out += static_cast<char>(cell.ch);
  return out;
}

struct Console::State {
  VirtualDisplay display;
  bool ansi = true;
  // Not owned: the host must outlive its use here, or be replaced through attach_host.
  HostScreen* host = nullptr;
  std::string transcript;
  std::function<void(std::string_view)> report;
  std::function<void()> bell;
};

Console::Console() : state_(std::make_unique<State>()) {}
// Defined here because State must be a complete type where it is destroyed.
Console::~Console() = default;
void Console::set_ansi_driver(bool present) { state_->ansi = present; }
bool Console::ansi_driver() const { return state_->ansi; }
void Console::attach_host(HostScreen* host) { state_->host = host; }
HostScreen* Console::host() const { return state_->host; }

void Console::write(std::string_view bytes) {
  // The transcript takes the bytes as they come, CR and LF included, whatever the display makes of
  // them.
  state_->transcript += bytes;
  VirtualDisplay& d = state_->display;
  for (char c : bytes) {
    if (c == '\r') { d.column = 1; continue; }
    // A line feed keeps the column, which is why write_line sends both CR and LF. On row 25 the
    // cursor stays there and later text overwrites that row.
    if (c == '\n') { if (d.row < kRows) ++d.row; continue; }
    d.at(d.row, d.column) = Cell{static_cast<uint8_t>(c), d.attr};
    // Wraps as soon as column 80 is filled: the cursor then stands at column 1 of the next row.
    if (++d.column > kColumns) { d.column = 1; if (d.row < kRows) ++d.row; }
  }
}

void Console::write_line(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

void Console::setup() {}
void Console::clear_screen() {
  // The current attribute and the transcript are left as they were.
  state_->display.cells = {};
  state_->display.row = state_->display.column = 1;
}
void Console::cursor_to(int row, int column) {
  state_->display.row = row;
  state_->display.column = column;
}
int Console::screen_char(int row, int column) const { return state_->display.at(row, column).ch; }
const VirtualDisplay& Console::display() const { return state_->display; }
void Console::refresh() {}
void Console::on_report(std::function<void(std::string_view)> sink) { state_->report = std::move(sink); }
void Console::on_bell(std::function<void()> bell) { state_->bell = std::move(bell); }
// A reference to the live text: later writes and clear_transcript change what the caller sees.
const std::string& Console::transcript() const { return state_->transcript; }
void Console::clear_transcript() { state_->transcript.clear(); }

}  // namespace dorvane
