#include "trading/trade_runs.h"

#include "dialogue/field_editor.h"
#include "dialogue/game_setting.h"
#include "dialogue/prompt_matcher.h"
#include "startup/config_lines.h"
#include "startup/serial_channel.h"
#include "terminal/main_loop.h"
#include "terminal/menus.h"
#include "trading/port_trade.h"

namespace dorvane {
namespace {

// The trading menu's blue bar is screen row 9.
constexpr int kBarRow = 9;

// A field's number within its bounds (inclusive); otherwise the main screen.
Single ReadBoundedField(Session& s, int column, int width, int low, int high) {
  EditField(s, kBarRow, column, width);
  Single n = number_of(s.MatchedText);
  if (n < low || n > high) ShowMainScreen(s);
  return n;
}

void ReadInputs(Session& s) {
  const Text& E = s.EscPrefix;
  ShowMenu(s, s.TradingMenu);
  s.Write(E + "9;4H" + E + "1;33;44mTRADE TYPE:");
  s.TradeType = ReadBoundedField(s, 16, 1, 1, 6);
  s.Write(E + "9;24H" + E + "1;33;44mALTERNATE SECTOR:");
  ReadBoundedField(s, 42, 4, 1, 1000);
  TradeRunState& run = TradeRunOf(s);
  run.AlternateSector = s.MatchedText;  // sent to the game exactly as typed
  s.Write(E + "9;53H" + E + "1;33;44mTIMES TO PORT:" + "\r\n");
  run.TimesToPort = ReadBoundedField(s, 68, 3, 1, 999);
}

[[noreturn]] void FinishRun(Session& s) {
  SetGameSetting(s, "now ON", "now OFF");
  Send(s, "D");
  WaitFor(s, {")?"});
  ResumeMainLoop(s);
}

// The sector the ship stands in, as the game's sector display names it.
void LocateStartSector(Session& s) {
  Send(s, "D");
  WaitFor(s, {" in "});
  const Text& m = s.MatchedText;
  long start = find(1, m, ": ") + 2;
  long n = find(1, m, " in ") - start;
  // A " in " before the first ": " would be a negative length: no sector text.
  TradeRunState& run = TradeRunOf(s);
  run.StartSector = n < 0 ? Text() : mid(m, start, n);
  run.NextSector = run.StartSector;
  WaitFor(s, {"(?=Help)?"});
}

void CheckTurns(Session& s) {
  if (number_of(s.TurnsLeftText) + 2 < number_of(s.ConfigText(config_line::kTurnFloor)))
    ReportAbort(s, "Turn counter reported close to " + rtrim(s.ConfigText(config_line::kTurnFloor)) + " turns.");
}

[[noreturn]] void FerrengiStop(Session& s, const Text& message) {
  s.Write("\r\r\n");
  s.Write(s.EscPrefix + "1;37;40m" + message + "\r\n");
  ResumeMainLoop(s);  // the user takes over in the middle of the encounter
}

}  // namespace

void RunTradeLoop(Session& s) {
  ReadInputs(s);
  s.Write(s.EscPrefix + "1;37;40m" + s.EscPrefix + "2J");
  SetGameSetting(s, "now OFF", "now ON");
  const TradeRunState& run = TradeRunOf(s);
  if (run.TimesToPort == 1) {
    NegotiatePortTrade(s);
    FinishRun(s);
  }
  LocateStartSector(s);
  for (Single counter = 1; counter <= run.TimesToPort; counter = counter + 1) {
    NegotiatePortTrade(s);
    CheckTurns(s);
    MoveToNextSector(s);
  }
  FinishRun(s);
}

void MoveToNextSector(Session& s) {
  TradeRunState& run = TradeRunOf(s);
  if (run.NextSector == run.StartSector)
    run.NextSector = run.AlternateSector;
  else if (run.NextSector == run.AlternateSector)
    run.NextSector = run.StartSector;
  Send(s, run.NextSector);
  if (number_of(run.NextSector) < 200) Send(s, "\r");

  switch (WaitFor(s, {"[Y]", "Ferrengi Ship Encountered!", "(?=Help)?"})) {
    case 3: return;
    case 2: FerrengiStop(s, "Trade Loop aborted due to Ferrengi!");
    default: Send(s, "E"); Send(s, " ");
  }
  for (;;) {
    switch (WaitFor(s, {"[N]", "Ferrengi Ship Encountered!", "(?=Help)?"})) {
      case 3: return;
      case 2: FerrengiStop(s, "Trade loop aborted due to Ferrengi!");
      default: Send(s, "N ");
    }
  }
}

}  // namespace dorvane
