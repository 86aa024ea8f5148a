#pragma once
// The rows that have left the display: scrolled off the top, or on the
// screen when it was cleared. A ring of fixed size, the oldest row given up
// first: 10 000 rows of 80 cells of 2 bytes, 1.6 MB at most, taken on the
// first row kept.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/console/console.h"

namespace dorvane {

class ScreenHistory {
 public:
  using Row = std::array<Cell, kColumns>;
  static constexpr size_t kCapacity = 10000;

  explicit ScreenHistory(size_t capacity = kCapacity) : capacity_(capacity) {}

  void push(const Row& row);
  // The rows of a screen about to be cleared, down to its last row that
  // shows anything; a blank screen adds nothing.
  void push_screen(const VirtualDisplay& d);

  size_t size() const { return rows_.size(); }
  size_t capacity() const { return capacity_; }
  // Every row ever kept has a number, counting from 0; the ones still here
  // run from first() to end() - 1, so a place in the history stays put
  // while rows come and go.
  uint64_t first() const { return pushed_ - rows_.size(); }
  uint64_t end() const { return pushed_; }
  // Row number n, first() <= n < end().
  const Row& row(uint64_t n) const;

  // Nothing but blanks on a black background.
  static bool Blank(const Row& row);

 private:
  size_t capacity_;
  std::vector<Row> rows_;
  size_t oldest_ = 0;  // index of row first() once the ring is full
  uint64_t pushed_ = 0;
};

}  // namespace dorvane
