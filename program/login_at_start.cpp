/*
 * Reads a whole login script into steps, then plays them on the session. LoadLoginPlan stores a
 * read or parse failure in the plan instead of throwing it. PlayLogin returns that text before any
 * step runs.
 */
#include "program/login_at_start.h"

#include <fstream>

#include "platform/base/run_time_error.h"
#include "startup/error_handler.h"

namespace dorvane {

LoginPlan LoadLoginPlan(const std::string& script_path, const Text& password) {
  LoginPlan plan;
  plan.password = password;
  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    plan.problem = "the login script " + script_path + " cannot be read; nothing was sent.";
    return plan;
  }
  std::string line;
  // Blank lines are skipped but still counted, so the number in a message matches the script's own
  // lines.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::string problem;
    std::optional<LoginStep> step = ParseLoginStep(line, &problem);
    if (!step) {
      plan.problem = script_path + " line " + std::to_string(number) + ": " + problem + "; nothing was sent.";
      // A bad line discards the steps before it too: a script is played whole or not at all.
      plan.steps.clear();
      return plan;
    }
    plan.steps.push_back(*step);
  }
  return plan;
}

Text PlayLogin(Session& s, const LoginPlan& plan) {
  if (!plan.problem.empty()) return plan.problem;
  try {
    return RunLoginScript(s, plan.steps, plan.password);
  } catch (const RunTimeError& e) {
    // Esc, or the board hanging up (already told); anything else ends the
    // program as it would in a wait of an automatic function.
    ErrorHandler(s, e.number(), e.cause());
    // Reached only when ErrorHandler returns; a leftover key is not passed on.
    s.PendingKey.clear();
    return "the login was abandoned; the session is yours.";
  }
}

}  // namespace dorvane
