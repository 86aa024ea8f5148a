/*
 * Sends a macro piece by piece without blocking the main loop. StartMacro copies the macro into
 * playing and sends the first piece; each PlayMacro call sends one more once due has passed. An
 * empty playing means that no macro runs, so finishing and stopping both just clear it.
 */
#include "terminal/macro_player.h"

#include <utility>

#include "startup/serial_channel.h"

namespace dorvane {

namespace {
using Clock = std::chrono::steady_clock;

void SendNextPiece(Session& s, MacroPlayerState& m) {
  // The pause is set before the send: a send that waits for the line
  // counts towards it.
  const Text piece = m.playing[m.next++];
  if (m.next < m.playing.size()) {
    m.due = Clock::now() + std::chrono::milliseconds(m.pause_ms);
  } else {
    m.playing.clear();
  }
  // An empty piece sends nothing, but the pause set above still counts.
  if (!piece.empty()) Send(s, piece);
}
}  // namespace

MacroPlayerState& MacroPlayerOf(Session& s) { return SubsystemState(s.macro_player); }

void LoadMacros(Session& s) { MacroPlayerOf(s).file = ReadMacroFile(MacroFileFor(s.ConfigFileName)); }

std::vector<std::string> TakeMacroProblems(Session& s) {
  if (!s.macro_player) return {};
  return std::exchange(MacroPlayerOf(s).file.problems, {});
}

bool StartMacro(Session& s) {
  const int line = MacroLineOfKey(s.PendingKey);
  // PendingKey is left as it was on both false returns, so the caller can still act on the key.
  if (line == 0 || !s.macro_player) return false;
  MacroPlayerState& m = MacroPlayerOf(s);
  if (m.file.macros[line].empty()) return false;
  m.playing = m.file.macros[line];
  m.next = 0;
  s.PendingKey.clear();
  SendNextPiece(s, m);
  return true;
}

bool PlayMacro(Session& s) {
  if (!MacroRunning(s)) return false;
  MacroPlayerState& m = MacroPlayerOf(s);
  if (Clock::now() < m.due) return false;
  SendNextPiece(s, m);
  return true;
}

bool MacroRunning(Session& s) { return s.macro_player && !s.macro_player->playing.empty(); }

int MacroWaitMs(Session& s) {
  if (!MacroRunning(s)) return -1;
  // Rounded up so that the wait does not end before due: 0.2 ms left gives 1, not 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(MacroPlayerOf(s).due - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void StopMacro(Session& s) {
  if (s.macro_player) s.macro_player->playing.clear();
}

}  // namespace dorvane
