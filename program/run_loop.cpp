#include "program/run_loop.h"

#include <utility>

#include "platform/base/extended_keys.h"
#include "platform/base/run_time_error.h"
#include "program/file_transfer.h"
#include "program/key_table.h"
#include "startup/error_handler.h"
#include "startup/serial_channel.h"
#include "terminal/macro_player.h"
#include "terminal/main_loop.h"

namespace dorvane {
namespace {

// A paste is sent as the user typed it but not a write a key: the ordinary
// keys already waiting behind the pending one go with it, up to the first
// that the key table, a macro or Esc could claim.
constexpr size_t kKeysPerWrite = 4096;

void SendPendingKey(Session& s) {
  const std::string& key = s.PendingKey;
  if (key.size() != 1 || key[0] == '\0' || key[0] == '\x1b' || !s.p.keyboard) {
    Send(s, key);
    return;
  }
  SendKeys(s, key + s.p.keyboard->take_ordinary_keys(kKeysPerWrite - 1));
}

}  // namespace

void MainLoopPass(Session& s) {
  if (s.PendingKey.empty()) {
    s.PendingKey = s.p.keyboard->poll_key();
    // Esc stops a running macro and goes no further; other keys typed
    // meanwhile are dispatched as ever.
    if (s.PendingKey == "\x1b" && MacroRunning(s)) {
      StopMacro(s);
      s.PendingKey.clear();
    }
    bool received = ShowReceivedText(s, WatchForTransfer);
    StartTransferIfSeen(s);
    bool played = s.PendingKey.empty() && PlayMacro(s);
    if (s.PendingKey.empty() && !received && !played) s.p.idle(Platform::WakeOn::KeysAndLineAtFrames, MacroWaitMs(s));
    return;
  }
  DispatchKey(s);
  // Unclaimed keys, and entries that end with PendingKey empty, land here;
  // a key with a macro sends the macro instead.
  if (!s.PendingKey.empty() && !StartMacro(s)) SendPendingKey(s);
  s.PendingKey.clear();
}

void ShowStartScreen(Session& s) {
  DrawMainScreen(s);
  if (!s.HandOverNotice.empty()) s.WriteLine(s.EscPrefix + "1;37;40m" + std::exchange(s.HandOverNotice, ""));
  for (const std::string& problem : TakeMacroProblems(s)) s.WriteLine(s.EscPrefix + "1;37;40m" + problem);
}

void RunMainLoop(Session& s, bool show_main_screen) {
  for (;;) {
    try {
      // A local function that comes back here has ended a running macro.
      StopMacro(s);
      if (show_main_screen) {
        show_main_screen = false;
        ShowStartScreen(s);
      }
      for (;;) MainLoopPass(s);
    } catch (const ShowMainScreenJump&) {
      show_main_screen = true;
    } catch (const ResumeMainLoopJump&) {
    } catch (const ExitKeyPressed&) {
      // Alt-X while a write waited on a line that took nothing: the key
      // table's own Alt-X, as if the key had been dispatched.
      s.PendingKey = ExtendedKey(scan::kAltX);
      DispatchKey(s);
    } catch (const RunTimeError& e) {
      ErrorHandler(s, e.number(), e.cause());  // returns for kAbandon and kDeviceIoError only: resume
      // A device error that gets here (a line refusing every write once it
      // has hung up) has abandoned what the pending key started; the key is
      // dropped, as by a write that did nothing: dispatched again it would
      // fail again, without end. Esc (kAbandon) stays pending for the game.
      if (e.number() == kDeviceIoError) s.PendingKey.clear();
    }
  }
}

}  // namespace dorvane
