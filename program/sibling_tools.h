#pragma once
// The keys that hand over to the sibling tools or switch the game's ANSI setting.
#include "startup/shared/session.h"

namespace dorvane {

// Alt-F: asks for the board's sector file name and hands over to ZAXINFO.EXE,
// or says the file was not found and resumes the main loop.
[[noreturn]] void StartSectorInformationTool(Session& s);
// F6: hands over to ZAXSET.EXE.
[[noreturn]] void StartSetupTool(Session& s);
// F7 and F8: return to the dispatch with PendingKey empty.
void SwitchGameSettingOff(Session& s);
void SwitchGameSettingOn(Session& s);

}  // namespace dorvane
