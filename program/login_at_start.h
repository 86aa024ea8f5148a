#pragma once
// The login script of a call from the board book, played once the main
// screen is up and before the player types.
#include <string>
#include <vector>

#include "dialogue/login_script.h"

namespace dorvane {

struct LoginPlan {
  std::vector<LoginStep> steps;
  Text password;
  std::string problem;  // a script that could not be read: told, and nothing is sent
};

LoginPlan LoadLoginPlan(const std::string& script_path, const Text& password);

// Plays the plan on the open line; the one line that tells how it ended
// when it did not end well, "" otherwise. Esc abandons it.
Text PlayLogin(Session& s, const LoginPlan& plan);

}  // namespace dorvane
