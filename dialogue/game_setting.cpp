#include "dialogue/game_setting.h"

#include "dialogue/prompt_matcher.h"
#include "startup/serial_channel.h"
#include "terminal/main_loop.h"

namespace dorvane {
namespace {

// Brings the game to its computer: "C" from wherever the game stands, backing
// out of whatever answered instead, until the computer says it is active.
void EnterComputer(Session& s) {
  for (;;) {
    Send(s, "C");
    switch (WaitFor(s, {"Computer activated", "?=Menu", "(?=List)", "[N]"})) {
      case 1: return;
      case 2:
        Send(s, "Q");
        WaitFor(s, {")?"});
        break;
      case 3:
        Send(s, "L");
        WaitFor(s, {"(?=Help)"});
        return;  // the computer prompt is awaited once more by the caller
      default:
        Send(s, "Y");
        WaitFor(s, {")?"});
        break;
    }
  }
}

}  // namespace

void SetGameSetting(Session& s, std::string_view WantedState, std::string_view OtherState) {
  EnterComputer(s);
  WaitFor(s, {"(?=Help)"});
  Send(s, "N");
  if (WaitFor(s, {WantedState, OtherState}) == 2) {
    // It was already as wanted and has just been switched away: once more.
    WaitFor(s, {"(?=Help)"});
    Send(s, "N");
  }
  WaitFor(s, {"(?=Help)"});
  Send(s, "Q");
  WaitFor(s, {")?"});
}

void ReportAbort(Session& s, const std::string& AbortReason) {
  s.AbortReason = AbortReason;
  SetGameSetting(s, "now ON", "now OFF");
  const Text& E = s.EscPrefix;
  s.Write("\r\r\n\r\r\n");
  s.Write(E + "1;37;40mFunction Aborted!!\r\n");
  s.Write(E + "1;37;40mReason: " + s.AbortReason + "\r\n");
  s.Write("\r\r\n");
  Send(s, "D");
  WaitFor(s, {")?"});
  ResumeMainLoop(s);
}

}  // namespace dorvane
