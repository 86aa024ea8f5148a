#pragma once
// The user's terminal as a device: whether it can show the display, its
// size and resizes, raw mode and giving the modes back, also from a signal
// handler. What is drawn on it is HostScreen's business.
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace dorvane {

// Whether the user's terminal can show the display: out_fd a terminal, TERM
// known, cursor addressing. When it cannot, the console runs as a teletype
// (set_ansi_driver(false)) writing to standard output, and start-up's ANSI
// check fails as on a DOS machine without the driver.
struct HostTerminalCheck {
  bool usable = false;
  std::string reason;  // why not, for the user
};
HostTerminalCheck CheckHostTerminal(int out_fd = STDOUT_FILENO);

// True when the user's locale (LC_ALL / LC_CTYPE / LANG) uses UTF-8.
bool HostLocaleIsUtf8();

struct TerminalSize {
  int rows = 0, columns = 0;
};

// One per process at a time: the SIGWINCH handler and the emergency restore
// are process-wide.
class UserTerminal {
 public:
  UserTerminal(int in_fd, int out_fd);
  ~UserTerminal();  // modes back and resize handler gone, if still so
  UserTerminal(const UserTerminal&) = delete;
  UserTerminal& operator=(const UserTerminal&) = delete;

  // Installs the SIGWINCH handler and the pipe it wakes; forgets any earlier
  // resize. stop_watching_resizes() puts the previous handler back.
  void watch_resizes();
  void stop_watching_resizes();
  // Readable after a resize, for a poll(2) wait; -1 when not watching.
  int wake_fd() const { return wake_read_; }
  // Empties the wake-up pipe; the resize itself stays noted until taken.
  void drain_wake() const;
  bool resize_noted() const;
  // True once per resize (or run of resizes) since the last call.
  bool take_resize();

  // The window's size, or terminfo's lines and cols, or the given default.
  TerminalSize size(TerminalSize fallback) const;

  // Keyboard raw (Ctrl-C, Ctrl-Z and Ctrl-\ are keys), the modes before
  // saved, and the emergency restore armed for them.
  void enter_raw_mode();
  // Disarms the emergency restore and puts the saved modes back.
  void restore_modes();
  // What EmergencyRestore writes to out_fd after restoring the modes (up to
  // 512 bytes); armed or not stays as it was.
  void set_emergency_text(std::string_view text);

  // For the handlers of SIGINT, SIGTERM, SIGHUP and crash signals:
  // async-signal-safe (tcsetattr and write only). Restores the saved modes
  // and writes the emergency text, once.
  static void EmergencyRestore();

 private:
  int in_fd_, out_fd_;
  termios saved_{};
  bool have_saved_ = false;
  bool raw_ = false;
  bool watching_ = false;
  int wake_read_ = -1, wake_write_ = -1;
};

}  // namespace dorvane
