#pragma once
// What lrzsz says on stderr with -vv, read into the file, bytes, rate and
// time left that the transfer box shows.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvane {

struct TransferFile {
  TransferFile() = default;
  explicit TransferFile(std::string n, long b = 0) : name(std::move(n)), bytes(b) {}
  std::string name;
  long bytes = 0;
  long total = -1;        // -1 while unknown (XMODEM)
  long rate = 0;          // bytes a second
  std::string time_left;  // "MM:SS", "" while unknown
};

class TransferProgress {
 public:
  // More of the program's stderr, in pieces as they came.
  void feed(std::string_view text);
  // The files in the order they began; the last is the one under way.
  const std::vector<TransferFile>& files() const { return files_; }
  bool complete() const { return complete_; }  // "Transfer complete"
  // A line that is no progress report (a reason for failing), the last one.
  const std::string& last_word() const { return last_word_; }

 private:
  void line(std::string_view text);
  std::string partial_;
  std::vector<TransferFile> files_;
  bool complete_ = false;
  std::string last_word_;
};

}  // namespace dorvane
