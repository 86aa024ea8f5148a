#include "startup/start_up.h"

namespace dorvane {

int DorvaneMain(int, char**) { return 0; }

}  // namespace dorvane
