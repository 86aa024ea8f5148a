#include "platform/console/screen_history.h"

#include <algorithm>
#include <bit>
#include <cstdint>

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

void ScreenHistory::push_screen(const VirtualDisplay& d) {
  int last = kRows;
  while (last > 0 && Blank(d.row_cells(last))) --last;
  for (int r = 1; r <= last; ++r) push(d.row_cells(r));
}

const ScreenHistory::Row& ScreenHistory::row(uint64_t n) const {
  const size_t offset = static_cast<size_t>(n - first());
  return rows_[(oldest_ + offset) % rows_.size()];
}

bool ScreenHistory::Blank(const Row& row) {
  // As 16-bit words, without an early exit, the compiler checks many cells
  // at a time: every clear of the screen passes here.
  static_assert(sizeof(Row) == 2 * kColumns);
  const auto words = std::bit_cast<std::array<uint16_t, kColumns>>(row);
  unsigned wrong = 0;
  for (uint16_t w : words) {
    const unsigned ch = w & 0xFFu, attr = w >> 8;
    wrong |= ((ch != ' ') & (ch != 0)) | (attr & 0x70);
  }
  return wrong == 0;
}

}  // namespace dorvane
