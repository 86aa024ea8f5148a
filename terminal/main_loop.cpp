#include "terminal/main_loop.h"

#include "platform/run_time_error.h"
#include "startup/error_handler.h"
#include "startup/serial_link.h"
#include "terminal/key_table.h"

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

bool ShowReceivedText(Session& s) {
  bool received = !SerialAtEnd(s);
  if (received) {
    ReadChunk(s);
    s.Write(s.RxChunk);
    s.p.received(s.RxChunk.size());  // a line that never pauses is still drawn
  }
  // A board that hangs up leaves the terminal usable: the user is told once.
  if (s.p.link && s.p.link->take_hang_up_notice()) s.Write("\r\nConnection closed by the remote system.\r\n");
  // So does a log that cannot be written.
  if (const std::string notice = s.p.log.take_notice(); !notice.empty()) s.Write(notice);
  return received;
}

void MainLoopPass(Session& s) {
  if (s.PendingKey.empty()) {
    s.PendingKey = s.p.keyboard->poll_key();
    bool received = ShowReceivedText(s);
    if (s.PendingKey.empty() && !received) s.p.idle(Platform::WakeOn::KeysAndLineAtFrames);
    return;
  }
  DispatchKey(s);
  // Unclaimed keys, and entries that end with PendingKey empty, land here.
  if (!s.PendingKey.empty()) Send(s, s.PendingKey);
  s.PendingKey.clear();
}

void RunMainLoop(Session& s, bool show_main_screen) {
  for (;;) {
    try {
      if (show_main_screen) {
        show_main_screen = false;
        DrawMainScreen(s);
      }
      for (;;) MainLoopPass(s);
    } catch (const ShowMainScreenJump&) {
      show_main_screen = true;
    } catch (const ResumeMainLoopJump&) {
    } catch (const ExitKeyPressed&) {
      // Alt-X while a write waited on a line that took nothing.
      s.PendingKey = " ";
      ExitSequence(s);
    } catch (const RunTimeError& e) {
      ErrorHandler(s, e.number(), e.cause());  // returns for 150 and 57 only: resume
      // A device error that gets here (a line refusing every write once it
      // has hung up) has abandoned what the pending key started; the key is
      // dropped, as by a write that did nothing: dispatched again it would
      // fail again, without end. Esc (150) stays pending for the game.
      if (e.number() == 57) s.PendingKey.clear();
    }
  }
}

}  // namespace dorvane
