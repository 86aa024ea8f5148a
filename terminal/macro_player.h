#pragma once
// Playing the player's macros from the main loop. A macro's text goes out
// as typed keys do; at a pause the loop goes on (the board's text shown,
// keys read) until the pause is over, and Esc then stops the macro.
#include <chrono>
#include <string>
#include <vector>

#include "startup/macro_file.h"
#include "startup/shared/session.h"

namespace dorvane {

struct MacroPlayerState {
  MacroFile file;
  Macro playing;    // the running macro, empty when none runs
  size_t next = 0;  // its next piece, sent when due
  std::chrono::steady_clock::time_point due;
  int pause_ms = 1000;
};
MacroPlayerState& MacroPlayerOf(Session& s);

// Reads the macro file beside ConfigFileName, replacing the macros held.
void LoadMacros(Session& s);
// What was wrong in the file, once: a line for each bad line.
std::vector<std::string> TakeMacroProblems(Session& s);

// PendingKey is a key with a macro: its text up to the first pause is sent
// and the rest runs from the loop. False for any other key.
bool StartMacro(Session& s);
// Sends the running macro's next piece when its pause is over; true when it did.
bool PlayMacro(Session& s);
bool MacroRunning(Session& s);
// Milliseconds until the running macro's pause ends, -1 when none runs.
int MacroWaitMs(Session& s);
void StopMacro(Session& s);

}  // namespace dorvane
