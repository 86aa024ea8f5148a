#include "terminal/hang_up_key.h"

#include "startup/serial_channel.h"

namespace dorvane {
namespace {

// Waits in poll(2); keys typed meanwhile are kept for afterwards, Alt-X
// among them ends the program (ExitKeyPressed).
void Pause(Session& s, std::chrono::milliseconds time) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + time;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    s.p.await_line_room(-1, static_cast<int>(left));
  }
}

void Tell(Session& s, const char* what) { s.Write(s.EscPrefix + "1;37;40m" + "\r\n" + what + "\r\n"); }

}  // namespace

void HangUpLine(Session& s) {
  s.PendingKey.clear();
  ByteLink* link = s.p.link;
  if (!link) return;
  if (link->close_connection()) {
    link->take_hang_up_notice();  // it was us: the board is not said to have hung up
    Tell(s, "Hung up: the connection is closed.");
    return;
  }
  if (link->set_dtr(false)) {
    // Raised again however the pause ends: a dropped DTR would keep the modem from answering.
    struct RaiseAgain {
      ByteLink& line;
      ~RaiseAgain() { line.set_dtr(true); }
    } raise{*link};
    s.p.console.refresh();
    Pause(s, kDtrDropTime);
    Tell(s, "Hung up: DTR dropped for a second.");
    return;
  }
  s.p.console.refresh();
  Pause(s, kEscapeGuardTime);
  Send(s, "+++");
  Pause(s, kEscapeGuardTime);
  SendLine(s, "ATH0");
  Tell(s, "Hung up: +++ and ATH0 sent to the modem.");
}

}  // namespace dorvane
