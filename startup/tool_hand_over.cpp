#include "startup/tool_hand_over.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/base/run_time_error.h"
#include "platform/links/held_line.h"

namespace dorvane {
namespace {

// Hours of a board at modem speeds. Beyond it the line is left unread, and
// its own flow control holds the board back.
constexpr size_t kHoldLimit = 4 << 20;
// How long a reporting tool's last words stay on the screen unless a key
// is pressed first.
constexpr std::chrono::milliseconds kReportShown{3000};
constexpr uint8_t kMarkerAttr = 0x1E;  // yellow on blue, as the history view's own rule
constexpr uint8_t kRule = 0xC4;        // ─

// zaxset and zaxinfo draw the whole screen; every other tool writes lines.
bool FullScreen(const std::string& name) { return name == "zaxset" || name == "zaxinfo"; }

// What the board sends while the tool runs, taken off the line as it comes
// (a telnet board is answered as usual).
class LineHolder {
 public:
  explicit LineHolder(ByteLink* line) : line_(line) {}
  // The descriptor to wait on, -1 while there is nothing to read.
  int fd() const {
    if (!line_ || stopped_ || held_.size() >= kHoldLimit || line_->hung_up()) return -1;
    return line_->fd();
  }
  void take() {
    try {
      size_t n = line_->waiting();
      if (n > 0) held_ += line_->read(std::min(n, kHoldLimit - held_.size()));
    } catch (const RunTimeError& e) {
      // What the line does next is the terminal's to report, once it is back.
      if (e.number() != kDeviceIoError) stopped_ = true;
    }
  }
  std::string& held() { return held_; }

 private:
  ByteLink* line_;
  std::string held_;
  bool stopped_ = false;
};

// A write while the tool runs waits for the line alone: the keyboard is the tool's.
void WaitForRoom(int fd, int timeout_ms) {
  pollfd room{fd, POLLOUT, 0};
  poll(&room, fd >= 0 ? 1 : 0, timeout_ms);
}

// A tool writes lines for a terminal; the console wants CR LF.
std::string ForConsole(std::string_view bytes, char& last) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n' && last != '\r') out += '\r';
    out += c;
    last = c;
  }
  return out;
}

struct Watch {
  Platform& p;
  LineHolder& holder;
  // Waits once for any of fds (-1 entries skipped), the line or timeout_ms;
  // reads the line when it is ready. The ready flags of fds come back in ready.
  void wait(std::initializer_list<int> fds, int timeout_ms, bool* ready) {
    pollfd set[4];
    int n = 0;
    for (int fd : fds) set[n++] = {fd, POLLIN, 0};
    int line_fd = holder.fd();
    set[n] = {line_fd, POLLIN, 0};
    if (poll(set, static_cast<nfds_t>(n + 1), timeout_ms) < 0) return;
    for (int i = 0; i < n; ++i) ready[i] = set[i].fd >= 0 && (set[i].revents & (POLLIN | POLLHUP | POLLERR));
    if (line_fd >= 0 && set[n].revents) holder.take();
  }
};

// Runs the started child until it ends; a reporting tool's output is shown
// on the console as it comes. The wait status.
int WaitForChild(Watch& watch, Child& child, int output) {
  Console& console = watch.p.console;
  char last = 0;
  auto show = [&](bool until_empty) {
    char piece[4096];
    for (;;) {
      ssize_t n = read(output, piece, sizeof piece);
      if (n > 0) {
        console.write(ForConsole(std::string_view(piece, static_cast<size_t>(n)), last));
        console.refresh();
        if (until_empty) continue;
        return;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && !until_empty) return;
      close(output);  // the end, or whatever a process the tool left behind still holds
      output = -1;
      return;
    }
  };
  if (child.end_fd < 0) {  // no process descriptor: the tool's output alone tells when it is done
    while (output >= 0) {
      bool ready[1] = {};
      watch.wait({output}, -1, ready);
      if (ready[0]) show(false);
    }
    return ReapChild(child);
  }
  for (;;) {
    bool ready[2] = {};
    watch.wait({child.end_fd, output}, -1, ready);
    if (ready[1]) show(false);
    if (ready[0]) {
      int status = ReapChild(child);
      if (output >= 0) show(true);
      return status;
    }
  }
}

// The report stays readable until a key or kReportShown.
void ShowReport(Watch& watch) {
  Keyboard* keyboard = watch.p.keyboard.get();
  if (!keyboard) return;
  const auto deadline = std::chrono::steady_clock::now() + kReportShown;
  for (;;) {
    watch.p.console.refresh();
    if (!keyboard->poll_key().empty()) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || keyboard->closed()) return;
    int timeout = static_cast<int>(left.count());
    if (keyboard->decode_timeout_ms() >= 0) timeout = std::min(timeout, keyboard->decode_timeout_ms());
    bool ready[1] = {};
    watch.wait({keyboard->fd()}, timeout, ready);
  }
}

std::array<Cell, kColumns> MarkerRow(const std::string& command) {
  std::array<Cell, kColumns> row;
  row.fill(Cell{kRule, kMarkerAttr});
  std::string text = " hand-over: " + command + " ";
  for (size_t i = 0; i < text.size() && 3 + i < row.size() - 3; ++i)
    row[3 + i] = Cell{static_cast<uint8_t>(text[i]), kMarkerAttr};
  return row;
}

// Starts the tool and waits for it; the notice, "" when all went well.
std::string RunTool(Watch& watch, HostScreen* host, const HandOver& hand_over, const std::string& self_path,
                    const std::string& record) {
  Platform& p = watch.p;
  std::string name = ProgramName(hand_over.program);
  name = name.substr(name.rfind('/') + 1);  // a path is named by its last part
  const std::string program = ResolveProgram(hand_over.program, self_path);
  if (program.empty())
    return "cannot start " + hand_over.program + ": no program \"" + name + "\" beside dorvane (" +
           SelfDirectory(self_path) + ") or on PATH.";
  const bool full_screen = FullScreen(name);
  int output[2] = {-1, -1};
  if (!full_screen && pipe2(output, O_CLOEXEC) < 0) return "cannot start " + name + ": " + std::strerror(errno) + ".";
  if (output[0] >= 0) fcntl(output[0], F_SETFL, fcntl(output[0], F_GETFL) | O_NONBLOCK);
  p.console.refresh();
  if (full_screen && host) host->suspend(p.console.display().row);
  std::string notice;
  {
    KeyboardSignalsIgnored keyboard_signals;
    Child child;
    int error = StartChild(program, hand_over.arguments, {record}, output[1], child);
    if (output[1] >= 0) close(output[1]);
    if (error != 0) {
      if (output[0] >= 0) close(output[0]);
      notice = "cannot start " + name + " (" + program + "): " + std::strerror(error) + ".";
    } else {
      notice = ChildEndText(name, WaitForChild(watch, child, output[0]));
    }
  }
  if (full_screen && host) host->resume();
  if (!full_screen) ShowReport(watch);
  return notice;
}

}  // namespace

ToolReturn RunToolHoldingLine(Platform& p, HostScreen* host, const HandOver& hand_over, const std::string& self_path,
                              const std::string& record) {
  ToolReturn back;
  std::unique_ptr<Channel> kept = p.link ? p.channels.release(p.link) : nullptr;
  std::unique_ptr<ByteLink> line(dynamic_cast<ByteLink*>(kept.release()));
  back.line_open_string = p.link_open_string;
  p.close_all();
  // The link a write goes through: a held line's own line.
  ByteLink* writer = line.get();
  if (auto* held = dynamic_cast<HeldLine*>(writer)) writer = &held->line();
  if (writer) writer->set_room_wait(WaitForRoom);

  LineHolder holder(line.get());
  Watch watch{p, holder};
  back.notice = RunTool(watch, host, hand_over, self_path, record);

  if (writer) writer->set_room_wait([&p](int fd, int timeout_ms) { p.await_line_room(fd, timeout_ms); });
  // The last screen into the history, then the marker; the screen dorvane
  // starts over on is blank and adds nothing.
  p.console.clear_screen();
  p.console.keep_in_history(MarkerRow(hand_over.command()));
  if (auto* held = dynamic_cast<HeldLine*>(line.get())) {
    held->hold(std::move(holder.held()));
    back.line = std::move(line);
  } else if (line) {
    back.line = std::make_unique<HeldLine>(std::move(line), std::move(holder.held()));
  }
  return back;
}

}  // namespace dorvane
