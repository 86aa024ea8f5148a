/*
 * Keeps the latest rows in a ring: once capacity_ is reached, each push overwrites the row at
 * oldest_.
 */
#include "platform/screen_history.h"

#include <algorithm>

namespace dorvane {

void ScreenHistory::push(const Row& row) {
  if (capacity_ == 0) return;
  ++pushed_;
  if (rows_.size() < capacity_) {
    if (rows_.empty()) rows_.reserve(capacity_);  // one allocation, never more
    rows_.push_back(row);
    return;
  }
  rows_[oldest_] = row;
  oldest_ = (oldest_ + 1) % capacity_;
}

void ScreenHistory::push_screen(const std::array<Row, kRows>& rows) {
  // Blank rows below the last filled one are dropped; those above it stay.
  auto last = std::find_if(rows.rbegin(), rows.rend(), [](const Row& r) { return !Blank(r); });
  for (auto r = rows.begin(); r != last.base(); ++r) push(*r);
}

// n must lie between first() and the newest row. With three slots and oldest_ 1, offset 2 reads
// slot 0.
const ScreenHistory::Row& ScreenHistory::row(uint64_t n) const {
  const size_t offset = static_cast<size_t>(n - first());
  return rows_[(oldest_ + offset) % rows_.size()];
}

bool ScreenHistory::Blank(const Row& row) {
  return std::all_of(row.begin(), row.end(),
                     [](const Cell& c) { return (c.ch == ' ' || c.ch == 0) && (c.attr & 0x70) == 0; });
}

}  // namespace dorvane
