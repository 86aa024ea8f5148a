#include "platform/host/host_keyboard.h"

#include <poll.h>
#include <sys/epoll.h>

#include <cerrno>
#include <chrono>

#include "platform/host/terminfo.h"
#include "platform/host/terminfo_keys.h"

namespace dorvane {

namespace {

long NowMs() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

HostKeyboard::HostKeyboard(int in_fd, int wake_fd, bool utf8) : in_fd_(in_fd), wake_fd_(wake_fd), decoder_(utf8) {
  if (wake_fd_ < 0) return;
  epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) return;
  epoll_event in{};
  in.events = EPOLLIN;
  in.data.fd = in_fd_;
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.fd = wake_fd_;
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, in_fd_, &in) != 0 ||
      ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &wake) != 0) {
    ::close(epoll_fd_);  // e.g. a regular file as input: wait on it alone
    epoll_fd_ = -1;
  }
}

HostKeyboard::~HostKeyboard() {
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

void HostKeyboard::add_terminfo_keys() { AddTerminfoKeys(decoder_, terminfo::String); }

int HostKeyboard::fd() const { return epoll_fd_ >= 0 ? epoll_fd_ : in_fd_; }

int HostKeyboard::decode_timeout_ms() const { return decoder_.timeout_ms(NowMs()); }

bool HostKeyboard::ready() const { return Keyboard::ready() || decoder_.ready(NowMs()); }

void HostKeyboard::pump() {
  if (wake_fd_ >= 0) {
    char buffer[64];
    while (::read(wake_fd_, buffer, sizeof buffer) > 0) {
    }
  }
  if (closed_) return;
  for (;;) {
    pollfd p{in_fd_, POLLIN, 0};
    int n = ::poll(&p, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (p.revents & POLLNVAL) break;
    // One read a look: what a terminal holds comes in a few, and the
    // decoder never holds more than this much undecoded.
    char buffer[16 * 1024];
    const ssize_t got = ::read(in_fd_, buffer, sizeof buffer);
    if (got > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<size_t>(got)), NowMs());
      return;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    break;  // end of input, or a hung-up terminal (EIO): no key can come
  }
  closed_ = true;
  if (epoll_fd_ >= 0) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, in_fd_, nullptr);
}

std::string HostKeyboard::read_key() {
  // The terminal is read once what it sent before is decoded, or when a key
  // is half there: its rest may be waiting, and is looked for before the
  // delay can decide it.
  if (std::string key = decoder_.take_decided(); !key.empty()) return key;
  pump();
  return decoder_.take(NowMs());
}

std::string HostKeyboard::read_plain_keys(size_t max) {
  if (decoder_.empty()) pump();
  return std::string(decoder_.take_plain(max));
}

}  // namespace dorvane
