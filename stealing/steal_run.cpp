/*
 * Runs the steal as a dialogue with the game: each key sent is followed by a wait for the prompt
 * that must come next, and an unexpected prompt ends the run. The loop asks for the goods type and
 * number of visits, reads the experience once, then steals, negotiating a trade before each steal
 * when there are several. MatchedText is shared by the prompt matcher and the field editor, so
 * each answer has to be taken out of it before the next wait or field.
 */
#include "stealing/steal_run.h"

#include "dialogue/field_editor.h"
#include "dialogue/game_setting.h"
#include "dialogue/prompt_matcher.h"
#include "platform/base/text.h"
#include "platform/dos/files.h"
#include "sectors/sector_file.h"
#include "startup/config_lines.h"
#include "startup/serial_channel.h"
#include "terminal/key_wait.h"
#include "terminal/main_loop.h"
#include "terminal/menus.h"
#include "trading/port_trade.h"

namespace dorvane {
namespace {

const Text kBustReason = "YOU'VE BEEN BUSTED!!! (OUCH!!!)";

// Both ends belong to the range.
bool OutsideRange(Single n, int low, int high) { return n < low || n > high; }

// Configuration line 39 without its trailing blanks, read as a number.
Single PointsPerHold(Session& s) {
  s.ConfigText(config_line::kPointsPerHold) = rtrim(s.ConfigText(config_line::kPointsPerHold));
  return number_of(s.ConfigText(config_line::kPointsPerHold));
}

// The file the typed name names, its letters in any case, as on DOS: a
// name holding a wildcard names no file.
std::string ExistingSectorFile(const Text& path, const Text& typed_name) {
  if (typed_name.find_first_of("*?") != Text::npos) return "";
  return existing_file(path);
}

// Every way out is ReportAbort with the bust as the reason, whether or not the sector was
// recorded.
[[noreturn]] void RecordTheBust(Session& s) {
  const Text& E = s.EscPrefix;
  s.AbortReason = kBustReason;
  s.Write("\r\r\n");
  s.Write(E + "1;37;40mYou've Been Busted. Add Sector to .ZAX file? [Y/n] :");
  s.Write(E + "1;34;40m" + chr(219));
  s.PendingKey.clear();
  s.PendingKey = WaitForKey(s);
  // Only Y or y goes on to the file; another key ends the run with nothing recorded.
  if (upper(s.PendingKey) != "Y") ReportAbort(s, s.AbortReason);

  s.Write("\r\r\n");
  s.Write(E + "2J" + E + "1;37;40m" + E + "1;1H" + "Name of .ZAX File :");
  EditField(s, 1, 22, 6);
  TakeDefaultBoardName(s);
  Text path = SectorFilePath(s, s.MatchedText);
  // Listed before the file is looked for, so entry 3 holds the path even when no file is found.
  s.FilesInUse[3] = path;
  const std::string on_disk = ExistingSectorFile(path, s.MatchedText);
  if (on_disk.empty()) {
    ShowMissingFileMessage(s);
    ReportAbort(s, s.AbortReason);
  }
  s.Write(E + "2;1H" + E + "1;37;40mSector :");
  EditField(s, 2, 10, 4);
  Single sector = number_of(s.MatchedText);
  if (OutsideRange(sector, kFirstSector, kLastSector)) ReportAbort(s, s.AbortReason);
  s.Write(E + "3;1H" + E + "1;37;40m");
  if (RecordBust(s, on_disk, sector))
    s.Write("DONE.\r\n");
  else
    s.Write("Sector " + ltrim(text_of(sector)) + " is not in the .ZAX file. Nothing recorded.\r\n");
  ReportAbort(s, s.AbortReason);
}

}  // namespace

// In "Holds [25]?" the "[" is at 7, so start is 8; the "]" at 10 gives a length of 2 and the
// result 25. With no "]" the length is negative and the result 0.
Single OfferedHolds(const Text& line) {
  long start = find(1, line, "[") + 1;
  long n = find(1, line, "]") - start;
  // A "]" before the first "[" would be a negative length: no holds.
  return n < 0 ? Single(0) : number_of(mid(line, start, n));
}

// "Experience: 1,250 points, good" is cut after the first colon, then before " points,", which
// leaves "1,250" and so 1250. A line without a colon is read from its start.
Single ExperienceFrom(const Text& line) {
  long colon = find(1, line, ":");
  Text rest = colon > 0 ? mid(line, colon + 1) : line;
  long points = find(1, rest, " points,");
  if (points > 0) rest = left(rest, points - 1);
  rest = ltrim(rtrim(rest));
  Text digits;
  for (char c : rest)
    if (c != ',') digits += c;
  return number_of(digits);
}

void StealOnce(Session& s) {
  Send(s, "P");
  // When [T] turns up without <R>, the port is left with Q and the command prompt awaited, so the
  // run does not end inside the port's menu.
  if (WaitFor(s, {"<R>", "[T]"}) == 2) {
    Send(s, "Q");
    WaitFor(s, {"(?=Help)?"});
    ReportAbort(s, "Looking to ROB, NOT trade!!!!");
  }
  WaitFor(s, {"[T]"});
  Send(s, "R  ");
  WaitFor(s, {"(?=Help)"});
  Send(s, "S");
  if (WaitFor(s, {"(Q=Quit) ?", "(?=Help)?"}) == 2)
    ReportAbort(s, "Looked for the steal command line, but got the general command line.");
  StealRunState& run = StealRunOf(s);
  Send(s, ltrim(text_of(run.StealType)));
  WaitFor(s, {"]"});
  // Taken now, because the next WaitFor replaces MatchedText.
  Single holds = OfferedHolds(s.MatchedText);
  Single per_hold = PointsPerHold(s);
  // RunStealLoop refuses a line 39 of 0 before docking; asking for nothing is the safe answer here.
  run.StealCap = per_hold > 0 ? floor(run.Experience / per_hold) : 0;
  // With 1250 points and 30 points per hold the cap is floor(41.67) = 41: an offer of 50 is cut to
  // 41, an offer of 20 is taken whole.
  if (holds > run.StealCap) holds = run.StealCap;
  SendLine(s, ltrim(text_of(holds)));
  // The command prompt without the bust message means the steal went through.
  if (WaitFor(s, {"Suddenly you're Busted!", "(?=Help)?"}) == 2) return;
  RecordTheBust(s);
}

void RunStealLoop(Session& s) {
  const Text& E = s.EscPrefix;
  StealRunState& run = StealRunOf(s);
  ShowMenu(s, s.StealingMenu);
  s.Write(E + "7;5H" + E + "1;37;44mStealing Type:");
  EditField(s, 7, 20, 1);
  if (OutsideRange(number_of(s.MatchedText), 1, 5)) ShowMainScreen(s);
  // Kept before the second field is edited, which puts its own text in MatchedText.
  run.StealType = number_of(s.MatchedText);
  s.Write(E + "7;35H" + E + "1;37;44mTimes to Port:");
  EditField(s, 7, 50, 3);
  if (OutsideRange(number_of(s.MatchedText), 1, 999)) ShowMainScreen(s);
  run.StealTimes = number_of(s.MatchedText);
  s.Write(E + "2J");

  SetGameSetting(s, "now OFF", "now ON");
  Send(s, "I");
  WaitFor(s, {" points,"});
  run.Experience = ExperienceFrom(s.MatchedText);
  WaitFor(s, {"(?=Help)?"});
  if (run.Experience < 100) ReportAbort(s, "Not enough experience!");
  // The cap divides by line 39: without a positive number there is no cap to ask for.
  if (PointsPerHold(s) <= 0) ReportAbort(s, "Configuration line 39 (experience points per hold) must be above 0.");

  if (run.StealTimes == 1) {
    StealOnce(s);
  } else {
    // Steal types 1 to 5 become trade types 4 to 8 for NegotiatePortTrade.
    s.TradeType = run.StealType + 3;
    for (Single counter = 1; counter <= run.StealTimes; counter = counter + 1) {
      NegotiatePortTrade(s);
      // With a floor of 10, 8 turns left still go on (8 + 2 is not below 10), while 7 end the run
      // before the next steal.
      if (number_of(s.TurnsLeftText) + 2 < number_of(s.ConfigText(config_line::kTurnFloor)))
        ReportAbort(s, "Turn counter reported close to " + rtrim(s.ConfigText(config_line::kTurnFloor)) + " turns.");
      StealOnce(s);
    }
  }
  SetGameSetting(s, "now ON", "now OFF");
  Send(s, "D");
  WaitFor(s, {")?"});
  ResumeMainLoop(s);
}

}  // namespace dorvane
