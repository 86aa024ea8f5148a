// The serial channel on a Linux terminal line: a serial port, a USB adapter
// or a pseudo-terminal. The kernel's input queue is the receive buffer.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/run_time_error.h"
#include "platform/links/marked_input.h"
#include "platform/links/serial_link.h"

namespace dorvane {
namespace {

constexpr int kHandshake = TIOCM_CTS | TIOCM_DSR;
constexpr int kHandshakePollMs = 10;
// More than a pseudo-terminal gives in one read (4095).
constexpr size_t kReadPiece = 16384;

// 8N1 raw, no flow control of any kind, carrier ignored, and HUPCL off so
// that DTR stays raised after the close. Line errors and breaks arrive
// marked (PARMRK; a real 0xFF doubled), undone by MarkedInput.
termios RawLine(termios t, speed_t speed) {
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP);
  t.c_iflag |= INPCK | PARMRK;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return t;
}

// Unix 98 pseudo-terminal slaves: majors 136 to 143.
bool IsPseudoTerminal(int fd) {
  struct stat st;
  if (fstat(fd, &st) < 0 || !S_ISCHR(st.st_mode)) return false;
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// tcsetattr succeeds when any one change took: compare what matters.
bool SameLine(const termios& want, const termios& got) {
  constexpr tcflag_t kCflags = CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL | CLOCAL | CREAD;
  return cfgetospeed(&got) == cfgetospeed(&want) && cfgetispeed(&got) == cfgetispeed(&want) &&
         (got.c_cflag & kCflags) == (want.c_cflag & kCflags) && got.c_iflag == want.c_iflag &&
         got.c_oflag == want.c_oflag && got.c_lflag == want.c_lflag;
}

class TtyLink : public ByteLink {
 public:
  TtyLink(int fd, std::unique_ptr<PortControl> control, std::chrono::milliseconds limit,
          std::chrono::milliseconds stall_limit, std::string device)
      : fd_(fd), control_(std::move(control)), limit_(limit), stall_limit_(stall_limit), device_(std::move(device)) {}
  ~TtyLink() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void open(speed_t speed) {
    termios now;
    if (tcgetattr(fd_, &now) < 0)
      raise_error(kDeviceUnavailable, device_ + ": not a serial line (" + std::strerror(errno) + ")");
    termios want = RawLine(now, speed), got;
    // A pseudo-terminal has no line errors or breaks to mark, and marking
    // keeps the kernel from its fast path for raw bytes: several times the
    // cost of every piece on a fast download.
    marked_ = !IsPseudoTerminal(fd_);
    if (!marked_) want.c_iflag &= ~(INPCK | PARMRK);
    if (tcsetattr(fd_, TCSANOW, &want) < 0)
      raise_error(DosDeviceErrorFromErrno(errno), device_ + ": " + std::strerror(errno));
    if (tcgetattr(fd_, &got) < 0 || !SameLine(want, got))
      raise_error(kBadFileName, device_ + ": does not take 8 data bits, no parity, 1 stop bit at this speed");
    has_modem_lines_ = control_->set_lines(fd_, TIOCM_DTR | TIOCM_RTS, true);
    await_handshake();
    tcflush(fd_, TCIFLUSH);
    has_counters_ = control_->counters(fd_, counted_);
  }

  size_t waiting() override {
    check_counters();
    take_input();
    return received_.size() + (line_error_ && received_.empty() ? 1 : 0);
  }

  std::string read(size_t n) override {
    if (line_error_) {
      line_error_ = false;
      raise_error(kDeviceIoError);
    }
    n = std::min(n, received_.size());
    std::string bytes = received_.substr(0, n);
    received_.erase(0, n);
    return bytes;
  }

  // The handshake is looked at before each write(2), that is before the
  // first byte of every part the kernel takes; a text is sent by one call
  // when the line keeps up, which is as near to "before each byte" as a
  // kernel-buffered line gets. A pseudo-terminal always shows the handshake,
  // so a far side that stops reading is caught by the stall limit alone.
  void write(std::string_view bytes) override {
    stalled_ = true;
    if (!write_all(fd_, bytes, stall_limit_, ::write, [this] { await_handshake(); })) {
      if (errno == EIO) hung_up_ = true;
      raise_from_errno(errno, device_);
    }
    stalled_ = false;
  }

  int fd() const override { return fd_; }
  size_t held() const override { return received_.size(); }
  bool hung_up() const override { return hung_up_; }
  bool has_modem_lines() const override { return has_modem_lines_; }
  bool set_dtr(bool raised) override {
    return fd_ >= 0 && has_modem_lines_ && control_->set_lines(fd_, TIOCM_DTR, raised);
  }

  void close() override {
    if (fd_ < 0) return;
    if (has_modem_lines_) control_->set_lines(fd_, TIOCM_RTS, false);  // DTR stays raised
    // What a stalled write left queued would hold the close for as long as
    // the driver's closing wait (30 s on a serial port): it goes.
    if (stalled_) tcflush(fd_, TCOFLUSH);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  // Clear To Send and Data Set Ready both present within the limit, else 24.
  // A device without modem lines counts as having them.
  void await_handshake() {
    if (!has_modem_lines_) return;
    auto deadline = std::chrono::steady_clock::now() + limit_;
    for (;;) {
      int bits = 0;
      if (!control_->get_lines(fd_, bits) || (bits & kHandshake) == kHandshake) return;
      if (std::chrono::steady_clock::now() >= deadline)
        raise_error(kDeviceTimeout, device_ +
                                        ": Clear To Send and Data Set Ready were not both raised within 1 second" +
                                        " (is the modem on and cabled?)");
      pause(kHandshakePollMs);
    }
  }

  // An overflow the device reports is 69; an overrun a line error.
  void check_counters() {
    if (!has_counters_) return;
    LineCounters now;
    if (!control_->counters(fd_, now)) return;
    LineCounters before = counted_;
    counted_ = now;
    if (now.buffer_overrun != before.buffer_overrun)
      raise_error(kBufferOverflow, device_ + ": the receive buffer overflowed");
    if (now.overrun != before.overrun) line_error_ = true;
  }

  // Moves what the kernel holds into received_, a piece at a time: one
  // read of the non-blocking line, no FIONREAD call before it.
  void take_input() {
    if (hung_up_ || fd_ < 0) return;
    char raw[kReadPiece];
    ssize_t got = ::read(fd_, raw, sizeof raw);
    if (got < 0 && errno == EAGAIN) {
      // Nothing readable: is the far side gone for good (POLLHUP)?
      pollfd line{fd_, POLLIN, 0};
      if (poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) hung_up_ = true;
      return;
    }
    if (got < 0) return note_failure(errno);
    if (got == 0) {
      hung_up_ = true;
      return;
    }
    const std::string_view bytes(raw, static_cast<size_t>(got));
    if (!marked_)
      received_.append(bytes);
    else if (marks_.decode(bytes, received_))
      line_error_ = true;
  }

  void note_failure(int e) {
    if (e == EAGAIN || e == EINTR) return;
    if (e == EIO) {
      hung_up_ = true;  // a hung-up line answers everything with EIO
      return;
    }
    raise_from_errno(e, device_);
  }

  int fd_;
  std::unique_ptr<PortControl> control_;
  std::chrono::milliseconds limit_, stall_limit_;
  std::string device_;    // for the causes of errors
  bool marked_ = true;  // line errors and breaks arrive marked (PARMRK)
  bool stalled_ = false;  // a write was left unfinished
  bool has_modem_lines_ = false;
  bool has_counters_ = false;
  LineCounters counted_;
  MarkedInput marks_;
  std::string received_;
  bool line_error_ = false;
  bool hung_up_ = false;
};

}  // namespace

bool PortControl::set_lines(int fd, int bits, bool on) { return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0; }

bool PortControl::get_lines(int fd, int& bits) { return ioctl(fd, TIOCMGET, &bits) == 0; }

bool PortControl::counters(int fd, LineCounters& counters) {
  serial_icounter_struct icount{};
  if (ioctl(fd, TIOCGICOUNT, &icount) < 0) return false;
  counters.overrun = icount.overrun;
  counters.buffer_overrun = icount.buf_overrun;
  return true;
}

std::unique_ptr<ByteLink> OpenSerialDevice(const SerialSettings& settings, std::unique_ptr<PortControl> control,
                                           std::chrono::milliseconds handshake_limit,
                                           std::chrono::milliseconds stall_limit) {
  int fd = ::open(settings.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) raise_error(DosDeviceErrorFromErrno(errno), settings.device + ": " + std::strerror(errno));
  auto link = std::make_unique<TtyLink>(fd, std::move(control), handshake_limit, stall_limit, settings.device);
  link->open(settings.speed);
  return link;
}

}  // namespace dorvane
