#pragma once
// Alt-B: the console's history over the screen, until Esc or Alt-B brings
// the live screen back as it is by then. The line is read and shown on the
// live screen underneath all the while; nothing is sent to the game.
#include <string>

#include "platform/console/screen_history.h"
#include "startup/shared/session.h"
#include "terminal/main_loop.h"

namespace dorvane {

// With a watch, the line's bytes go through it as in the main loop, and the
// view closes by itself once wanted(s) says the main loop has work waiting
// (a file transfer the watch saw begin).
[[noreturn]] void ScrollbackView(Session& s, ReceivedWatch watch = nullptr, bool (*wanted)(Session&) = nullptr);

// Which rows of the history the view shows and how they are drawn; the
// view's place is a row number, so it stays on the same text while rows
// arrive, until they push it out of the history.
class HistoryView {
 public:
  static constexpr int kViewRows = kRows - 1;  // the bottom row tells where the view is

  explicit HistoryView(const ScreenHistory& history);
  // Carries out a key; false for the keys that leave (Esc, Alt-B).
  bool key(const std::string& key);
  void render(VirtualDisplay& screen);

 private:
  // The top row with the end-of-history marker on the last row of the view
  // (or the oldest row, when everything fits).
  uint64_t last_top() const;
  void move_by(int64_t rows);

  const ScreenHistory& history_;
  uint64_t top_;
};

}  // namespace dorvane
