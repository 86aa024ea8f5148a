#pragma once
// A board's login, played after the connect through the prompt matcher: a
// list of steps, each one line "SECONDS | WAIT | SEND [| FAILURE]". The step
// waits up to SECONDS for WAIT and then sends SEND; FAILURE, when the board
// shows it first, stops the script. In the texts \r \n \t \e \s (a blank)
// \| and \\ stand for their bytes; in SEND %p is the password, %% a "%".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/shared/session.h"

namespace dorvane {

struct LoginStep {
  int seconds = 0;
  Text wait, send, failure;
};

// The step a line holds, or nullopt with why in *problem.
std::optional<LoginStep> ParseLoginStep(std::string_view line, std::string* problem);
// text as it reads back through ParseLoginStep, unchanged.
std::string EscapeLoginText(std::string_view text);
// The bytes a step sends: %p the password, %% one "%".
Text SendText(const LoginStep& step, const Text& password);

// Runs the steps; "" when all were done, else the one line that says where
// and why it stopped. Esc abandons it (error 150, as any wait).
Text RunLoginScript(Session& s, const std::vector<LoginStep>& steps, const Text& password);

}  // namespace dorvane
