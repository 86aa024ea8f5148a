#pragma once
// Phase 3's TailBuffer: the last of what F4 received, where the end of the
// listing is looked for. Needs nothing but text, so a fuzz target takes it alone.
#include "platform/base/text.h"

namespace dorvane {

// TailBuffer after a chunk: cut when it would pass 255 characters, then the
// chunk appended.
void AppendToTailBuffer(Text& TailBuffer, const Text& chunk);

}  // namespace dorvane
