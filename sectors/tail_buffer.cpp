#include "sectors/tail_buffer.h"

#include <algorithm>

namespace dorvane {
namespace {

constexpr long kTailLimit = 255;
constexpr long kTailCut = 128;
// Enough of the old tail to complete a "(?=Help)?" cut by a chunk border.
constexpr long kTailKeep = 8;

}  // namespace

void AppendToTailBuffer(Text& TailBuffer, const Text& chunk) {
  if (length(TailBuffer) + length(chunk) > kTailLimit) {
    // Dropping 128 keeps the tail within 255 while chunks are 128 or less,
    // but never below what a prompt cut by the chunk border needs: a tail of
    // 128 to 135 would otherwise lose the start of a split "(?=Help)?" and
    // the download would wait for ever. A tail too short to lose 128, or
    // already past 255 after a longer chunk, keeps only that much: dropping
    // 128 there would let long chunks grow it without bound, and an old
    // "[PAUSE]" would then answer every later chunk with a blank.
    if (length(TailBuffer) >= kTailCut && length(TailBuffer) <= kTailLimit)
      TailBuffer = right(TailBuffer, std::max(length(TailBuffer) - kTailCut, kTailKeep));
    else
      TailBuffer = right(TailBuffer, kTailKeep);
  }
  TailBuffer += chunk;
}

}  // namespace dorvane
