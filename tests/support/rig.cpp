/*
 * Wires a Platform to fakes and turns each way the program can end into an Outcome. The program
 * runs on the test's own thread: a write calls the scripted game directly, and whenever the
 * program would block, the idle hook releases the next queued step or throws Deadlock.
 */
#include "tests/support/rig.h"

#include "platform/base/run_time_error.h"
#include "terminal/main_loop.h"

namespace dorvane::testing {

// Hands out at most one chunk and puts the rest back in front: from "abcdef", read(4) gives "abcd"
// and leaves "ef". There must be a chunk waiting, since front() on an empty deque is undefined.
std::string FakeLink::read(size_t n) {
  std::string chunk = std::move(chunks_.front());
  chunks_.pop_front();
  if (n < chunk.size()) {
    chunks_.push_front(chunk.substr(n));
    chunk.resize(n);
  }
  return chunk;
}

void FakeLink::write(std::string_view bytes) {
  sent += bytes;
  if (log) *log += bytes;
  if (on_write) on_write(*this, bytes);
}

Rig::Rig(bool started) {
  auto k = std::make_unique<QueueKeyboard>();
  keys = k.get();
  p.keyboard = std::move(k);
  p.console.keep_transcript(true);  // what the tests read back
  auto pr = std::make_unique<FakeProcess>();
  process = pr.get();
  p.process = std::move(pr);
  auto l = std::make_unique<FakeLink>();
  line = l.get();
  line->log = &sent;
  line->on_close = [this] {
    line_closed = true;
    line = nullptr;
  };
  if (started) {
    s.EscPrefix = "\x1b[";
    s.console_channel = p.channels.free_channel();
    p.channels.attach(s.console_channel, std::make_unique<Channel>());
    s.FilesInUse[1] = "CONS:";
    p.link = line;
    s.serial_channel = p.channels.free_channel();
    p.channels.attach(s.serial_channel, std::move(l));
  } else {
    unopened_line_ = std::move(l);
  }
  // Only the first open on an unstarted rig gets the scripted line; others get a fresh link that
  // does not write to sent.
  p.open_link = [this](const std::string&) -> std::unique_ptr<ByteLink> {
    if (!unopened_line_) return std::make_unique<FakeLink>();
    return std::move(unopened_line_);
  };
  p.idle_hook = [this](Platform::WakeOn wake) {
    if (keys->ready()) return;
    if (wake != Platform::WakeOn::Keys && line && p.link == line && line->has_chunks()) return;
    if (idle_steps_.empty()) throw Deadlock{};
    auto step = std::move(idle_steps_.front());
    // Removed before it runs, so a step may itself call later().
    idle_steps_.pop_front();
    step();
  };
}

Outcome Rig::run(const std::function<void()>& fn) {
  try {
    fn();
    return {Ending::Returned, {}, 0, {}};
  } catch (const ShowMainScreenJump&) {
    return {Ending::ShowMainScreen, {}, 0, {}};
  } catch (const ResumeMainLoopJump&) {
    return {Ending::ResumeMainLoop, {}, 0, {}};
  } catch (const ProgramEnd& end) {
    return {Ending::ProgramEnd, {}, 0, end.message};
  } catch (const HandOver& h) {
    return {Ending::HandOver, h.command(), 0, {}};
  } catch (const Deadlock&) {
    return {Ending::Deadlock, {}, 0, {}};
  } catch (const RunTimeError& e) {
    return {Ending::RunTimeError, "", e.number(), {}};
  }
}

std::string Rig::take_screen_bytes() {
  const std::string& t = p.console.transcript();
  std::string out = t.substr(screen_mark_);
  screen_mark_ = t.size();
  return out;
}

}  // namespace dorvane::testing
