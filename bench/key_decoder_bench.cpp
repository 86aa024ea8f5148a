// Key decoding speed on a paste of 256 KiB, 1 MiB and 4 MiB: all of it fed
// at once (a terminal that had it waiting) and in the keyboard's 16 KiB
// reads, then every key taken. Linear cost shows as the same bytes a second
// for every size; a 4 MiB paste should take well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/host/key_decoder.h"

namespace {

using dorvane::KeyDecoder;

// Typed text with Enter, a UTF-8 character and a cursor key among it.
std::string Paste(size_t size) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i) bytes += "line " + std::to_string(i) + " of the paste \xc3\xa9\x1b[D\r";
  bytes.resize(size);
  return bytes;
}

void Decode(benchmark::State& state, size_t piece) {
  const std::string paste = Paste(static_cast<size_t>(state.range(0)));
  size_t keys = 0;
  for (auto _ : state) {
    KeyDecoder decoder;
    for (size_t at = 0; at < paste.size(); at += piece) {
      decoder.feed(std::string_view(paste).substr(at, piece), 0);
      while (!decoder.take(0).empty()) ++keys;
    }
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_DecodePasteFedAtOnce(benchmark::State& state) { Decode(state, std::string::npos); }
void BM_DecodePasteIn16KiBReads(benchmark::State& state) { Decode(state, 16 * 1024); }

BENCHMARK(BM_DecodePasteFedAtOnce)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePasteIn16KiBReads)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
