/*
 * Turns stderr text that arrives in arbitrary pieces into the state of a transfer: feed joins the
 * pieces into lines, and line sorts each by its opening words into a new file, new figures for the
 * last file, completion, or a remark worth keeping.
 */
#include "program/transfer_progress.h"

#include <cstdlib>

namespace dorvane {
namespace {

std::string_view Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

bool Starts(std::string_view t, std::string_view prefix) { return t.substr(0, prefix.size()) == prefix; }

long NumberAfter(std::string_view t, std::string_view word, long otherwise) {
  size_t at = t.find(word);
  if (at == std::string_view::npos) return otherwise;
  // The copy gives strtol the terminating NUL that a string_view does not promise.
  std::string rest(Trim(t.substr(at + word.size())));
  char* end = nullptr;
  long n = std::strtol(rest.c_str(), &end, 10);
  return end == rest.c_str() ? otherwise : n;
}

}  // namespace

void TransferProgress::feed(std::string_view text) {
  for (char c : text) {
    // CR ends a line as LF does, so progress redrawn in place is read each time; CR LF only adds
    // an empty line, which line() ignores.
    if (c == '\r' || c == '\n') {
      line(partial_);
      partial_.clear();
    } else if (partial_.size() < 512) {
      // Past 512 characters the rest of a line is dropped, which bounds the buffer when no line
      // end comes.
      partial_ += c;
    }
  }
}

// "Receiving: NAME", "Sending: NAME", "Bytes received:  1024/ 300000
// BPS:4432370 ETA 00:00", "Bytes Sent:   3   BPS:1578", "Transfer complete".
void TransferProgress::line(std::string_view raw) {
  std::string_view t = Trim(raw);
  if (t.empty()) return;
  for (std::string_view start : {"Receiving: ", "Sending: "}) {
    if (Starts(t, start)) {
      files_.emplace_back(std::string(Trim(t.substr(start.size()))));
      return;
    }
  }
  for (std::string_view count : {"Bytes received:", "Bytes Sent:"}) {
    if (!Starts(t, count) || files_.empty()) continue;
    TransferFile& f = files_.back();
    std::string_view rest = t.substr(count.size());
    // The empty word is found at position 0, so this reads the leading number: 1024 from "  1024/
    // 300000 BPS:4432370".
    f.bytes = NumberAfter(rest, "", f.bytes);
    // A count without a slash, as in "3   BPS:1578", leaves the total at what it was, -1 from the
    // start.
    if (size_t slash = rest.find('/'); slash != std::string_view::npos && slash < rest.find("BPS"))
      f.total = NumberAfter(rest.substr(slash), "/", f.total);
    f.rate = NumberAfter(rest, "BPS:", f.rate);
    size_t eta = rest.find("ETA ");
    f.time_left = eta == std::string_view::npos ? "" : std::string(Trim(rest.substr(eta + 4, 5)));
    return;
  }
  if (t == "Transfer complete") {
    complete_ = true;
    return;
  }
  if (!Starts(t, "Retry ") && !Starts(t, "rz waiting") && !Starts(t, "sz ")) last_word_ = std::string(t);
}

}  // namespace dorvane
