#pragma once
// The user's keyboard: bytes from the terminal (standard input) through a
// KeyDecoder. Never blocks; a keyboard at end of input or hung up is closed
// and leaves the wait.
#include <unistd.h>

#include "platform/dos/keyboard.h"
#include "platform/host/key_decoder.h"

namespace dorvane {

class HostKeyboard : public Keyboard {
 public:
  // wake_fd: also waited on (HostScreen::wake_fd(), so that a resize redraws).
  explicit HostKeyboard(int in_fd = STDIN_FILENO, int wake_fd = -1, bool utf8 = true);
  ~HostKeyboard() override;
  HostKeyboard(const HostKeyboard&) = delete;
  HostKeyboard& operator=(const HostKeyboard&) = delete;

  // Adds the key sequences of the loaded terminfo entry to the decoder.
  void add_terminfo_keys();

  int fd() const override;
  int decode_timeout_ms() const override;
  bool ready() const override;
  bool closed() const override { return closed_; }

 protected:
  std::string read_key() override;
  std::string read_plain_keys(size_t max) override;

 private:
  void pump();

  int in_fd_, wake_fd_;
  int epoll_fd_ = -1;  // in_fd and wake_fd together, when there is a wake_fd
  bool closed_ = false;
  KeyDecoder decoder_;
};

}  // namespace dorvane
