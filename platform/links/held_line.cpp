/*
 * Serves reads from the held string until it is empty and only then from the wrapped line, so one
 * read may return fewer than n bytes.
 */
#include "platform/links/held_line.h"

namespace dorvane {

HeldLine::HeldLine(std::unique_ptr<ByteLink> line, std::string held) : line_(std::move(line)), held_(std::move(held)) {}

size_t HeldLine::waiting() { return held_.empty() ? line_->waiting() : held_.size(); }

std::string HeldLine::read(size_t n) {
  if (held_.empty()) return line_->read(n);
  std::string taken = held_.substr(0, n);
  held_.erase(0, n);
  return taken;
}

}  // namespace dorvane
