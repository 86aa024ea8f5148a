#include "platform/host/user_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/base/write_all.h"
#include "platform/host/terminfo.h"

namespace dorvane {

namespace {

// What a signal handler may touch: prepared while the terminal is taken.
struct Emergency {
  volatile sig_atomic_t armed = 0;
  int fd = -1;          // where the reset text goes
  int termios_fd = -1;  // whose modes were changed
  bool have_saved = false;
  termios saved{};
  char text[512] = {};
  size_t length = 0;
};
Emergency emergency;

volatile sig_atomic_t resized = 0;
int resize_wake_fd = -1;
struct sigaction previous_winch {};

void OnResize(int) {
  const int saved_errno = errno;
  resized = 1;
  if (resize_wake_fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(resize_wake_fd, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

HostTerminalCheck CheckHostTerminal(int out_fd) {
  if (!::isatty(out_fd)) return {false, "standard output is not a terminal"};
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return {false, "TERM=dumb cannot place the cursor"};
  std::string reason;
  if (!terminfo::Load(out_fd, &reason)) return {false, reason};
  if (terminfo::String("cup").empty()) {
    return {false, std::string("TERM=") + (term ? term : "") + " has no cursor addressing"};
  }
  return {true, ""};
}

// Read from the locale's name ("en_GB.UTF-8", "C.utf8@euro") as the C
// library reads it, without loading the locale: that alone took a fifth of
// the time to the main screen.
bool HostLocaleIsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return false;
  const std::string_view locale(name);
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  std::string normal;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      normal += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return normal == "utf8";
}

UserTerminal::UserTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

UserTerminal::~UserTerminal() {
  if (raw_) restore_modes();
  stop_watching_resizes();
}

void UserTerminal::watch_resizes() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
    resize_wake_fd = wake_write_;
  }
  struct sigaction on_resize {};
  on_resize.sa_handler = OnResize;
  sigemptyset(&on_resize.sa_mask);
  on_resize.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &on_resize, &previous_winch);
  watching_ = true;
  resized = 0;
}

void UserTerminal::stop_watching_resizes() {
  if (!watching_) return;
  watching_ = false;
  ::sigaction(SIGWINCH, &previous_winch, nullptr);
  resize_wake_fd = -1;
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
  wake_read_ = wake_write_ = -1;
}

void UserTerminal::drain_wake() const {
  char buffer[64];
  while (wake_read_ >= 0 && ::read(wake_read_, buffer, sizeof buffer) > 0) {
  }
}

bool UserTerminal::resize_noted() const { return resized != 0; }

bool UserTerminal::take_resize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

TerminalSize UserTerminal::size(TerminalSize fallback) const {
  winsize ws{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return {ws.ws_row, ws.ws_col};
  return {terminfo::Number("lines") > 0 ? terminfo::Number("lines") : fallback.rows,
          terminfo::Number("cols") > 0 ? terminfo::Number("cols") : fallback.columns};
}

void UserTerminal::enter_raw_mode() {
  // The modes found the first time are the user's; a program run in
  // between (a tool killed in its own raw mode) must not replace them.
  if (!have_saved_) have_saved_ = ::isatty(in_fd_) && ::tcgetattr(in_fd_, &saved_) == 0;
  if (have_saved_) {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl-C, Ctrl-Z and Ctrl-\ are keys for the game, as on any serial
    // terminal; the program is never stopped in raw mode. (SIGINT sent from
    // outside still restores the terminal through the handlers.)
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(in_fd_, TCSADRAIN, &raw);
  }
  emergency.armed = 0;
  emergency.fd = out_fd_;
  emergency.termios_fd = in_fd_;
  emergency.have_saved = have_saved_;
  if (have_saved_) emergency.saved = saved_;
  emergency.armed = 1;
  raw_ = true;
}

void UserTerminal::restore_modes() {
  emergency.armed = 0;
  if (have_saved_) ::tcsetattr(in_fd_, TCSADRAIN, &saved_);
  raw_ = false;
}

void UserTerminal::set_emergency_text(std::string_view text) {
  const bool was_armed = emergency.armed;
  emergency.armed = 0;
  emergency.length = std::min(text.size(), sizeof emergency.text);
  std::memcpy(emergency.text, text.data(), emergency.length);
  emergency.armed = was_armed;
}

void UserTerminal::EmergencyRestore() {
  if (!emergency.armed) return;
  emergency.armed = 0;
  if (emergency.have_saved) ::tcsetattr(emergency.termios_fd, TCSANOW, &emergency.saved);
  // Never waits for room: this may run in a signal handler.
  (void)WriteAll(emergency.fd, std::string_view(emergency.text, emergency.length), 0);
}

}  // namespace dorvane
