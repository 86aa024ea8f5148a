#pragma once
// Waiting for one of several texts from the game.
#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "startup/shared/session.h"

namespace dorvane {

// What the matcher keeps between waits.
struct PromptMatcherState {
  static constexpr int kPromptSetSize = 50;
  std::array<Text, kPromptSetSize + 1> PromptSet{};  // entries 1 to kPromptSetSize
  int PromptCount = 0;
  int MatchIndex = 0;
  Text LineBuffer;
  // Set for a wait that gives up at that moment, with MatchIndex 0; the
  // game's dialogues wait without one.
  std::optional<std::chrono::steady_clock::time_point> TimeLimit;
};
inline PromptMatcherState& MatcherOf(Session& s) { return SubsystemState(s.prompt_matcher); }

// Waits until an entry of PromptSet(1..PromptCount) arrives; sets MatchIndex
// and MatchedText. Esc raises error 150 and never returns. With a TimeLimit
// it also returns when that has passed, MatchIndex 0.
void WaitForPrompt(Session& s);

// Fills PromptSet with the texts in order, sets PromptCount, waits, and
// returns MatchIndex: the "wait for 1 a, 2 b, ..." of every dialogue.
int WaitFor(Session& s, std::initializer_list<std::string_view> texts);

}  // namespace dorvane
