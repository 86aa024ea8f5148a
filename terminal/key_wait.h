#pragma once
// Waiting for a key while the serial channel is left alone.
#include "startup/shared/session.h"

namespace dorvane {

// Polls the keyboard until a key arrives and returns it. Received bytes stay
// waiting on the line; the wait blocks instead of spinning on them.
Text WaitForKey(Session& s);

}  // namespace dorvane
