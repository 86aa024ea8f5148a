#pragma once
// A program attached to the line (a file transfer's rz or sz): its stdin
// and stdout are one end of a socketpair whose other end is pumped to and
// from the byte link, so the link goes on doing its own work meanwhile
// (telnet's IAC doubling, CR NUL and option answers; an SSH client's pty).
// Its stderr is a pipe read for what it says about its progress; nothing of
// it is drawn or logged.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/links/byte_link.h"

namespace dorvane {

struct LineProgram {
  std::string path;               // the program, found already
  std::vector<std::string> argv;  // argv[0] included
  std::string directory;          // its working directory
};

class LineAttachment {
 public:
  // Starts the program; lead goes to it before anything newer off the line.
  // Raises an errno's number when no socketpair, pipe or process can be had;
  // a program that cannot be executed ends with status 127 and says why.
  LineAttachment(ByteLink& line, const LineProgram& program, std::string lead);
  // A program still running is stopped.
  ~LineAttachment();
  LineAttachment(const LineAttachment&) = delete;
  LineAttachment& operator=(const LineAttachment&) = delete;

  // Moves what is ready both ways, then blocks in poll(2) until the line,
  // the program or also_fd (-1: none) has something, or timeout_ms (-1:
  // none) has passed, and moves again.
  void pump(int also_fd, int timeout_ms);
  // Ended and reaped, and all it wrote sent on.
  bool ended() const { return ended_ && socket_ < 0; }
  int status() const { return status_; }  // the wait status, once ended
  // When the line last brought a byte (at first: when the program started).
  std::chrono::steady_clock::time_point last_heard() const { return last_heard_; }
  // The program has begun to end its session (its first ZFIN).
  bool session_ending() const { return ending_; }
  // What the program wrote on stderr since the last call.
  std::string take_progress();
  // What the line brought after the program began to end its session (its
  // first ZFIN), less that end: text for the screen, whether the program
  // took it off the socket or not.
  std::string take_after_end();
  // Stops the program (SIGTERM; SIGKILL when it lingers) and reaps it, then
  // sends the board the cancel: 8 CAN and 8 BS.
  void cancel();

 private:
  void move();
  void send_on(std::string bytes);
  void reap(bool block);
  void stop();
  ByteLink& line_;
  pid_t pid_ = -1;
  int socket_ = -1, progress_fd_ = -1, end_fd_ = -1;
  std::string to_program_, progress_;
  std::string output_tail_;  // the program's last bytes, for a ZFIN split over reads
  bool ending_ = false;
  std::string after_end_;
  std::chrono::steady_clock::time_point last_heard_ = std::chrono::steady_clock::now();
  bool ended_ = false, program_closed_ = false, end_seen_ = false;
  int status_ = 0;
};

// The standard cancel of a ZMODEM, YMODEM or XMODEM transfer.
extern const std::string_view kTransferCancel;

}  // namespace dorvane
