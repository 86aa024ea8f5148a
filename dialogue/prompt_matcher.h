#pragma once
// Waiting for one of several texts from the game.
#include <initializer_list>
#include <string_view>

#include "startup/session.h"

namespace dorvane {

// Waits until an entry of PromptSet(1..PromptCount) arrives; sets MatchIndex
// and MatchedText. Esc raises error 150 and never returns.
void WaitForPrompt(Session& s);

// Fills PromptSet with the texts in order, sets PromptCount, waits, and
// returns MatchIndex: the "wait for 1 a, 2 b, ..." of every dialogue.
int WaitFor(Session& s, std::initializer_list<std::string_view> texts);

}  // namespace dorvane
