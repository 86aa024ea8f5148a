#include "program/sibling_tools.h"

#include "dialogue/game_setting.h"
#include "dialogue/prompt_matcher.h"
#include "platform/dos/files.h"
#include "sectors/sector_file.h"
#include "startup/config_lines.h"
#include "startup/serial_channel.h"
#include "terminal/main_loop.h"

namespace dorvane {
namespace {

// The tool gets this program's own command line right after the two colons.
Text OwnCommandLine(Session& s) { return ltrim(rtrim(s.p.process->command_tail())); }

void SwitchGameSetting(Session& s, std::string_view WantedState, std::string_view OtherState) {
  SetGameSetting(s, WantedState, OtherState);
  Send(s, "D");
  WaitFor(s, {")?"});
}

}  // namespace

void StartSectorInformationTool(Session& s) {
  const Text& E = s.EscPrefix;
  AskForBoardName(s);
  s.SectorFileName = upper(s.MatchedText);
  // Not checked for letters: the command is started without a shell, so no
  // character of the name can do more than name a file that does not exist.
  Text path = s.ConfigText(config_line::kDataPath) + s.SectorFileName + ".ZAX";
  if (find_file(path).empty()) {
    s.Write("\r\r\n");
    s.Write(E + "1;37;40m" + "File " + path + " was not found." + "\r\n");
    s.Write(E + "1;37;40m" + "Aborting routine." + "\r\n");
    ResumeMainLoop(s);  // PendingKey still holds the CR or ESC that ended the field
  }
  s.p.process->run("ZAXINFO.EXE ::" + OwnCommandLine(s) + " " + s.ConfigText(config_line::kDataPath) +
                   s.SectorFileName);
}

void StartSetupTool(Session& s) { s.p.process->run("ZAXSET.EXE" + Text(" ::") + OwnCommandLine(s)); }

void SwitchGameSettingOff(Session& s) { SwitchGameSetting(s, "now OFF", "now ON"); }
void SwitchGameSettingOn(Session& s) { SwitchGameSetting(s, "now ON", "now OFF"); }

}  // namespace dorvane
