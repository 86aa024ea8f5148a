/*
 * Shows the console's history on an overlay while received text goes on reaching the live screen.
 * ScrollbackView polls keys and the line in turn and hands keys to a HistoryView, which moves its
 * top row; render then brings that row back into range and draws everything anew. Row numbers keep
 * growing as text arrives, so the view holds its place without being told of new rows.
 */
#include "terminal/scrollback_view.h"

#include <algorithm>

#include "platform/base/extended_keys.h"
#include "platform/console/display.h"
#include "terminal/main_loop.h"

namespace dorvane {
namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr uint8_t kMarkerAttr = 0x1E;  // yellow on blue
constexpr uint8_t kRule = 0xC4;        // ─
constexpr char kEsc = 27;

// Columns count from 1, and text beyond the last column is dropped.
void Put(ScreenHistory::Row& row, int column, std::string_view text, uint8_t attr) {
  for (char c : text) {
    if (column > kColumns) return;
    row[column - 1] = Cell{static_cast<uint8_t>(c), attr};
    ++column;
  }
}

ScreenHistory::Row Filled(uint8_t ch, uint8_t attr) {
  ScreenHistory::Row row;
  row.fill(Cell{ch, attr});
  return row;
}

}  // namespace

HistoryView::HistoryView(const ScreenHistory& history) : history_(history), top_(last_top()) {}

uint64_t HistoryView::last_top() const {
  const uint64_t lines_end = history_.end() + 1;  // the marker follows the newest row
  const uint64_t top = lines_end > kViewRows ? lines_end - kViewRows : 0;
  return std::max(top, history_.first());
}

// Worked out in signed numbers, since going above row 0 would wrap an unsigned one to a huge row.
// The other limits are left to render.
void HistoryView::move_by(int64_t rows) {
  const int64_t top = static_cast<int64_t>(top_) + rows;
  top_ = static_cast<uint64_t>(std::max<int64_t>(top, 0));
}

bool HistoryView::key(const std::string& key) {
  if (key == std::string(1, kEsc)) return false;
  // Extended keys arrive as two bytes, a zero and then the scan code.
  if (key.size() != 2 || key[0] != '\0') return true;  // any other key does nothing here
  switch (static_cast<uint8_t>(key[1])) {
    case scan::kAltB: return false;
    case scan::kPgUp: move_by(-kViewRows); break;
    case scan::kPgDn: move_by(kViewRows); break;
    case scan::kUp: move_by(-1); break;
    case scan::kDown: move_by(1); break;
    case scan::kHome: top_ = history_.first(); break;
    case scan::kEnd: top_ = last_top(); break;
    default: break;
  }
  return true;
}

void HistoryView::render(VirtualDisplay& screen) {
  // Done at each drawing, not just after a key: new rows may have pushed the old top out of the
  // history.
  top_ = std::clamp(top_, history_.first(), last_top());
  for (int r = 0; r < kViewRows; ++r) {
    const uint64_t n = top_ + static_cast<uint64_t>(r);
    if (n < history_.end()) {
      display::PutRow(screen, r + 1, history_.row(n));
    } else if (n == history_.end()) {
      ScreenHistory::Row rule = Filled(kRule, kMarkerAttr);
      Put(rule, 12, " end of history: below it is the live screen (Esc or Alt-B) ", kMarkerAttr);
      display::PutRow(screen, r + 1, rule);
    } else {
      display::PutRow(screen, r + 1, Filled(' ', 0x07));
    }
  }
  // Positions count from the oldest row held. With first() 100, a top of 150, 24 view rows and an
  // end() of 300, this reads 51-74 of the rows held.
  const uint64_t shown_end = std::min<uint64_t>(top_ + kViewRows, history_.end());
  std::string where = history_.size() == 0
                          ? std::string("empty")
                          : std::to_string(top_ - history_.first() + 1) + "-" +
                                std::to_string(shown_end - history_.first()) + "/" + std::to_string(history_.size());
  ScreenHistory::Row status = Filled(' ', kStatusAttr);
  Put(status, 1, " History " + where + " \xb3 PgUp PgDn \x18 \x19 Home End \xb3 Esc or Alt-B: live screen",
      kStatusAttr);
  display::PutRow(screen, kRows, status);
  display::MoveTo(screen, kRows, kColumns);
}

void ScrollbackView(Session& s, ReceivedWatch watch, bool (*wanted)(Session&)) {
  Console& console = s.p.console;
  s.PendingKey.clear();  // Alt-B is done with, however the view ends
  {
    // Closed on every way out, a line error's jump to the error handler too.
    struct Overlay {
      Console& console;
      ~Overlay() { console.close_overlay(); }
    } overlay{console};
    VirtualDisplay& screen = console.open_overlay();
    HistoryView view(console.history());
    view.render(screen);
    for (;;) {
      const std::string key = s.p.keyboard->poll_key();
      const bool received = ShowReceivedText(s, watch);
      // Asked right after the line was read, so work seen by the watch closes the view before
      // another key is handled.
      if (wanted && wanted(s)) break;
      if (!key.empty() && !view.key(key)) break;
      // Received text redraws the view too, since the marker and the row counts may have changed.
      if (!key.empty() || received) {
        view.render(screen);
      } else {
        s.p.idle();
      }
    }
  }
  // Outside the block above, so the overlay is already closed when this throws.
  ResumeMainLoop(s);
}

}  // namespace dorvane
