#pragma once
#include "startup/shared/session.h"

namespace dorvane {

struct LoginPlan;

// The program's entry: the start-up steps, then the main loop, until the
// program ends; with a login, that is played once the main screen is up.
[[noreturn]] void StartUp(Session& s, const LoginPlan* login = nullptr);
// The real program: platform on this machine, StartUp, and every way out.
int DorvaneMain(int argc, char** argv);

}  // namespace dorvane
