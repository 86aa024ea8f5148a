#pragma once
#include "startup/shared/session.h"

namespace dorvane {

// Reads ConfigFileName into ConfigText and ConfigValue, percentage lines as factors.
void LoadConfiguration(Session& s);

}  // namespace dorvane
