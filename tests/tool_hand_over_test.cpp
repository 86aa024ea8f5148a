#include "startup/tool_hand_over.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/console/screen_history.h"
#include "tests/support/queue_keyboard.h"
#include "tests/support/temp_dir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// The board's side of the line is a named pipe, so that a tool can send
// "from the board" while it runs without holding any descriptor of ours.
class FifoLine : public ByteLink {
 public:
  explicit FifoLine(const std::string& path) {
    read_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    keep_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // no end of file when a writer leaves
  }
  ~FifoLine() override { close(); }
  size_t waiting() override {
    char piece[256];
    ssize_t n;
    while ((n = ::read(read_, piece, sizeof piece)) > 0) inbox_.append(piece, static_cast<size_t>(n));
    return inbox_.size();
  }
  std::string read(size_t n) override {
    std::string out = inbox_.substr(0, n);
    inbox_.erase(0, n);
    return out;
  }
  void write(std::string_view) override {}
  int fd() const override { return read_; }
  void close() override {
    if (read_ >= 0) ::close(read_);
    if (keep_ >= 0) ::close(keep_);
    read_ = keep_ = -1;
    *closed_ = true;
  }
  std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
  int read_ = -1, keep_ = -1;

 private:
  std::string inbox_;
};

std::string RowText(const ScreenHistory::Row& row) {
  std::string text;
  for (const Cell& c : row) text += static_cast<char>(c.ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class ToolHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_ + "/line";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    auto line = std::make_unique<FifoLine>(fifo_);
    line_ = line.get();
    line_closed_ = line->closed_;
    ASSERT_GE(line->read_, 0);
    ByteLink& attached = p_.channels.attach(p_.channels.free_channel(), std::move(line));
    p_.adopt_link(attached);
    p_.link_open_string = "COM" + fifo_ + ":2400,N,8,1,DT";
    auto keys = std::make_unique<QueueKeyboard>();
    keys_ = keys.get();
    p_.keyboard = std::move(keys);
  }

  std::string tool(const std::string& body) {
    std::string path = dir_ + "/tool";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  std::vector<std::string> History() const {
    std::vector<std::string> rows;
    const ScreenHistory& h = p_.console.history();
    for (uint64_t n = h.first(); n < h.end(); ++n) rows.push_back(RowText(h.row(n)));
    return rows;
  }
  void Board(const std::string& bytes) { std::ofstream(fifo_, std::ios::app) << bytes; }

  Platform p_;
  QueueKeyboard* keys_ = nullptr;
  FifoLine* line_ = nullptr;
  std::shared_ptr<bool> line_closed_;
  const testing::TempDir temp_;
  const std::string dir_ = temp_.str();
  std::string fifo_;
};

// What the board sent before and while the tool ran comes first from the
// line afterwards, in order, then what it sends next; the tool's report is
// in the history above the marker; the tool had no descriptor of the line.
TEST_F(ToolHandOver, TheLineIsKeptWithWhatCameMeanwhileAndTheReportIsKept) {
  Board("before|");
  std::string path = tool(
      "[ -e /proc/$$/fd/$1 ] && echo \"the line leaked\"\n"
      "printf 'during|' >> " +
      fifo_ +
      "\n"
      "echo \"built ALPHA.ZAX\"; echo \"second line\"");
  keys_->push("x");  // the report is read: a key
  p_.console.write("last screen before\r\n");
  ToolReturn back = RunToolHoldingLine(p_, nullptr, HandOver{path, {std::to_string(line_->read_)}}, path, "X=1");

  EXPECT_EQ(back.notice, "");
  ASSERT_NE(back.line, nullptr);
  EXPECT_FALSE(*line_closed_);
  EXPECT_EQ(back.line_open_string, "COM" + fifo_ + ":2400,N,8,1,DT");
  EXPECT_EQ(p_.link, nullptr);
  EXPECT_EQ(p_.channels.free_channel(), 1);  // every channel closed, the line taken out first
  ASSERT_EQ(back.line->waiting(), 14u);
  EXPECT_EQ(back.line->read(14), "before|during|");
  Board("after");
  EXPECT_EQ(back.line->waiting(), 5u);
  EXPECT_EQ(back.line->read(5), "after");

  std::vector<std::string> rows = History();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[rows.size() - 4], "last screen before");
  EXPECT_EQ(rows[rows.size() - 3], "built ALPHA.ZAX");  // LF alone became a line end
  EXPECT_EQ(rows[rows.size() - 2], "second line");
  EXPECT_NE(rows.back().find(" hand-over: " + path + " " + std::to_string(line_->read_) + " "), std::string::npos)
      << rows.back();
  EXPECT_EQ(p_.console.display().row_text(1), std::string(80, ' '));  // the screen dorvane starts over on
  EXPECT_TRUE(keys_->empty());
}

// A second hand-over before the first one's bytes were read: all of them
// come, in the order the board sent them.
TEST_F(ToolHandOver, BytesHeldOverTwoHandOversKeepTheirOrder) {
  Board("one|");
  std::string path = tool("printf \"$1\" >> " + fifo_);
  keys_->push("x");
  ToolReturn first = RunToolHoldingLine(p_, nullptr, HandOver{path, {"two|"}}, path, "X=1");
  ASSERT_NE(first.line, nullptr);
  p_.adopt_link(p_.channels.attach(p_.channels.free_channel(), std::move(first.line)));
  keys_->push("x");
  ToolReturn second = RunToolHoldingLine(p_, nullptr, HandOver{path, {"three|"}}, path, "X=1");
  ASSERT_NE(second.line, nullptr);
  Board("four");
  std::string got;
  while (size_t n = second.line->waiting()) got += second.line->read(n);
  EXPECT_EQ(got, "one|two|three|four");
}

// However the tool ends, the line stays and one line says what went wrong.
TEST_F(ToolHandOver, EveryEndingComesBackWithTheLine) {
  struct Case {
    std::string body;
    std::string notice;
  };
  const Case cases[] = {
      {"exit 0", ""},
      {"echo broken >&2; exit 4", "tool ended with status 4."},
      {"kill -9 $$", "tool ended on signal 9."},
  };
  std::unique_ptr<ByteLink> line;
  for (const Case& c : cases) {
    std::string path = tool(c.body);
    keys_->push("x");
    ToolReturn back = RunToolHoldingLine(p_, nullptr, HandOver{path, {}}, path, "X=1");
    EXPECT_EQ(back.notice, c.notice) << c.body;
    ASSERT_NE(back.line, nullptr) << c.body;
    EXPECT_FALSE(*line_closed_) << c.body;
    line = std::move(back.line);
    p_.adopt_link(p_.channels.attach(p_.channels.free_channel(), std::move(line)));
  }
  ToolReturn back = RunToolHoldingLine(p_, nullptr, HandOver{"NOSUCH.EXE", {"::1 2400"}}, dir_ + "/dorvane", "X=1");
  EXPECT_EQ(back.notice, "cannot start NOSUCH.EXE: no program \"nosuch\" beside dorvane (" + dir_ + ") or on PATH.");
  EXPECT_NE(back.line, nullptr);
  EXPECT_FALSE(*line_closed_);
}

}  // namespace
}  // namespace dorvane
