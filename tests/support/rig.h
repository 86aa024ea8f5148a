#pragma once
// An in-process dorvane for tests: headless console, keys from a queue, a
// scripted line, recorded program services.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/platform.h"
#include "startup/shared/session.h"
#include "tests/support/queue_keyboard.h"

namespace dorvane::testing {

// The line as the game side sees it. Each arrive() is delivered as one chunk.
class FakeLink : public ByteLink {
 public:
  void arrive(std::string chunk) {
    if (!chunk.empty()) chunks_.push_back(std::move(chunk));
  }
  bool has_chunks() const { return !chunks_.empty(); }
  size_t waiting() override { return chunks_.empty() ? 0 : chunks_.front().size(); }
  std::string read(size_t n) override;
  void write(std::string_view bytes) override;
  int fd() const override { return -1; }
  bool hung_up() const override { return gone; }
  bool has_modem_lines() const override { return modem_lines; }
  bool writes_transparently() const override { return transparent; }
  void close() override {
    closed = true;
    if (on_close) on_close();
  }

  std::string sent;  // every byte written, in order
  bool closed = false;
  bool gone = false;        // the far side has hung up
  bool modem_lines = true;  // a serial port, not a pseudo-terminal or the network
  bool transparent = true;  // false: telnet without our BINARY
  // The game's side: called with each write; may arrive() answers.
  std::function<void(FakeLink&, std::string_view)> on_write;
  std::function<void()> on_close;
  std::string* log = nullptr;  // a copy of `sent` that outlives the link

 private:
  std::deque<std::string> chunks_;
};

class FakeProcess : public Process {
 public:
  std::string command_tail() const override { return tail; }
  std::string today() const override { return date; }
  void shell() override { ++shells; }
  std::string tail = "/dev/null 2400";
  std::string date = "12-22-2026";
  int shells = 0;
};

// Thrown by the rig's idle when a wait could never end.
struct Deadlock {};

// How a run of the program under test ended.
enum class Ending { Returned, ShowMainScreen, ResumeMainLoop, ProgramEnd, HandOver, Deadlock, RunTimeError };

struct Outcome {
  Ending ending = Ending::Returned;
  std::string command;  // HandOver
  int error = 0;        // RunTimeError
  std::string message;  // ProgramEnd: the line for standard error
};

class Rig {
 public:
  // started: the console and serial channels already open, as after start-up.
  // Otherwise nothing is open and the first serial open gets `line`.
  explicit Rig(bool started = true);
  Platform p;
  Session s{p};
  QueueKeyboard* keys = nullptr;
  FakeLink* line = nullptr;  // the serial channel's device; null once it is closed
  std::string sent;          // every byte written to the line, kept after it is closed
  bool line_closed = false;
  FakeProcess* process = nullptr;

  // Keys pushed now are polled at once; keys or chunks given to later()
  // appear one step each time the program would block.
  void later(std::function<void()> step) { idle_steps_.push_back(std::move(step)); }
  // Runs fn and reports how it ended (a jump, the end, a hand-over, ...).
  Outcome run(const std::function<void()>& fn);

  // Console bytes written since the last call.
  std::string take_screen_bytes();
  std::string row(int r) const { return p.console.display().row_text(r); }

 private:
  std::deque<std::function<void()>> idle_steps_;
  std::unique_ptr<FakeLink> unopened_line_;
  size_t screen_mark_ = 0;
};

inline constexpr char ESC = 27;
inline constexpr char CR = 13;
inline std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

}  // namespace dorvane::testing
