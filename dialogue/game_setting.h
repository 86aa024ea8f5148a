#pragma once
// The game's ANSI setting switch and the common end of a failed automatic function.
#include <string>
#include <string_view>

#include "startup/shared/session.h"

namespace dorvane {

void SetGameSetting(Session& s, std::string_view WantedState, std::string_view OtherState);
// Sets AbortReason, reports it and resumes the main loop; never returns.
[[noreturn]] void ReportAbort(Session& s, const std::string& AbortReason);

}  // namespace dorvane
