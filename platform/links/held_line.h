#pragma once
// The line after a hand-over: what the board sent while a tool ran was taken
// off the line and held; it is read first, in order, before anything newer,
// so the terminal shows, logs and keeps it as if it had just arrived.
#include <memory>
#include <string>

#include "platform/links/byte_link.h"

namespace dorvane {

class HeldLine : public ByteLink {
 public:
  HeldLine(std::unique_ptr<ByteLink> line, std::string held);
  // Held bytes first, then the line's own; never both in one read, so that
  // the line's errors stay where they came.
  size_t waiting() override;
  std::string read(size_t n) override;
  void write(std::string_view bytes) override { line_->write(bytes); }
  void write_keys(std::string_view keys) override { line_->write_keys(keys); }
  int fd() const override { return line_->fd(); }
  size_t held() const override { return held_.size() + line_->held(); }
  bool hung_up() const override { return held_.empty() && line_->hung_up(); }
  bool has_modem_lines() const override { return line_->has_modem_lines(); }
  bool writes_transparently() const override { return line_->writes_transparently(); }
  bool set_dtr(bool raised) override { return line_->set_dtr(raised); }
  bool close_connection() override {
    if (!line_->close_connection()) return false;
    held_.clear();  // the call is over: what it left unread goes with it
    return true;
  }
  void close() override { line_->close(); }
  // Holds more, behind what is still held (a second hand-over before the
  // first's bytes were read).
  void hold(std::string bytes) { held_ += bytes; }
  ByteLink& line() { return *line_; }

 private:
  std::unique_ptr<ByteLink> line_;
  std::string held_;
};

}  // namespace dorvane
