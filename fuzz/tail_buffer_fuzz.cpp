// Phase 3's TailBuffer under any chunks. The first byte sets the largest
// chunk (up to 511 bytes, so chunks longer than 128 come too); the rest is
// the received text, cut at borders drawn from it. After every chunk:
// - TailBuffer ends with the chunk, and stays short: at most 255 characters,
//   or the chunk and 127 characters before it when the chunk is longer;
// - while no chunk has been longer than 128 characters, TailBuffer is what
//   the rule gives: the first 128 characters dropped when tail and chunk
//   together would pass 255 (but never the last eight), then the chunk
//   appended;
// - a "(?=Help)?" or "[PAUSE]" that a chunk border cuts is still in it: the
//   eight characters before the border survive the cut (the input of
//   fuzz/findings/tail_buffer_prompt_cut_short once lost them).
#include <algorithm>
#include <string>

#include "fuzz/fuzz_common.h"
#include "platform/base/text.h"
#include "sectors/tail_buffer.h"

using namespace dorvane;

namespace {

constexpr size_t kLimit = 255, kCut = 128, kPromptLessOne = 8;  // "(?=Help)?" is 9 characters

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t max_chunk = 1 + data[0] * 2;
  std::string_view received(reinterpret_cast<const char*>(data) + 1, size - 1);

  Text tail;
  bool all_short = true;
  for (std::string_view piece : dorvane::fuzz::CutIntoChunks(received, dorvane::fuzz::HashOf(received), max_chunk)) {
    const Text chunk(piece);
    const Text before = tail;
    all_short = all_short && chunk.size() <= kCut;
    AppendToTailBuffer(tail, chunk);

    FUZZ_CHECK(EndsWith(tail, chunk), "the tail does not end with the chunk");
    FUZZ_CHECK(tail.size() <= std::max(kLimit, chunk.size() + kCut - 1), "tail of %zu after a chunk of %zu",
               tail.size(), chunk.size());
    if (all_short) {
      const Text rule = before.size() + chunk.size() > kLimit
                            ? before.substr(std::min(kCut, before.size() - kPromptLessOne)) + chunk
                            : before + chunk;
      FUZZ_CHECK(tail == rule, "tail of %zu, the rule gives %zu", tail.size(), rule.size());
    }
    const Text border = before.substr(before.size() - std::min(before.size(), kPromptLessOne)) + chunk;
    FUZZ_CHECK(EndsWith(tail, border), "a text cut by the border is lost (tail %zu, chunk %zu)", before.size(),
               chunk.size());
  }
  return 0;
}
