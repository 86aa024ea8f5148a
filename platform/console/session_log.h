#pragma once
// The logs of what the board sent: a readable text log and a raw one that
// keeps the received bytes exactly, for replay. Both are appended to, so a
// run that hands over to a sibling tool and comes back goes on in the same
// files. Each chunk is written before it is shown, with no buffer in
// between: a crash loses nothing that was on the screen.
#include <string>
#include <string_view>

#include "platform/console/log_text.h"

namespace dorvane {

class SessionLog {
 public:
  SessionLog() = default;
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  void open_text(const std::string& path);
  // A line of its own in the text log where this session's text begins, so
  // that appended sessions stay apart. The raw log stays the board's bytes.
  void start_text_session(const std::string& heading);
  // A line of the terminal's own in the text log (what a file transfer did).
  void text_line(const std::string& line) { start_text_session(line); }
  void open_raw(const std::string& path);
  bool active() const { return text_.fd >= 0 || raw_.fd >= 0; }

  // The bytes as they came off the line.
  void received(std::string_view bytes);
  // A text that must never reach the logs (the password a login sends, in
  // case the board echoes it): each time it comes it is logged as as many
  // "*". The last few bytes that could begin it wait for the next chunk.
  void keep_out(std::string secret) { secret_ = std::move(secret); }
  // The one line for the screen about a log that could not be opened or
  // written ("" when there is nothing new to tell). A failed log is closed
  // and the terminal goes on without it.
  std::string take_notice();
  // Writes what the text log still holds back and closes both.
  void close();

 private:
  struct File {
    std::string path;
    int fd = -1;
    std::string failure;  // why it stopped, until told
  };
  static void Open(File& file, const std::string& path);
  static void Write(File& file, std::string_view bytes);
  static void Close(File& file);

  void write_received(std::string_view bytes);

  File text_, raw_;
  std::string secret_, held_;
  LogText text_of_;
};

}  // namespace dorvane
