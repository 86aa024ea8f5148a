#include "terminal/main_loop.h"

#include "startup/serial_channel.h"
#include "terminal/hang_up.h"

namespace dorvane {

void ShowMainScreen(Session&) { throw ShowMainScreenJump{}; }
void ResumeMainLoop(Session&) { throw ResumeMainLoopJump{}; }

void DrawMainScreen(Session& s) {
  const Text& E = s.EscPrefix;
  s.Write(E + "0;37;40m" + E + "2J");
  s.Write(E + "0;37;40m" + s.TitleBar);
  s.Write("\r\r\n");
  s.Write("\r\r\n");
  s.Write(E + "1;37;40mPRESS [ALT]-[Z] FOR KEY COMMANDS.\r\n");
}

bool ShowReceivedText(Session& s, ReceivedWatch watch) {
  bool received = !SerialAtEnd(s);
  if (received) {
    if (watch) {
      MakeChunk(s, watch(s, TakeWaiting(s)));
    } else {
      ReadChunk(s);
    }
    s.Write(s.RxChunk);
    s.p.received(s.RxChunk.size());  // a line that never pauses is still drawn
  }
  // A board that hangs up leaves the terminal usable: the user is told once.
  TellOfHangUp(s);
  // So does a log that cannot be written.
  if (const std::string notice = s.p.log.take_notice(); !notice.empty()) s.Write(notice);
  // And a paste too big to keep, once.
  if (s.p.keyboard) {
    if (const std::string notice = s.p.keyboard->take_notice(); !notice.empty()) s.Write(notice);
  }
  return received;
}

}  // namespace dorvane
