#pragma once
// What the fuzz targets share: a failed check that libFuzzer reports as a
// crash, the chunk borders an input is cut at, and scratch files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane::fuzz {

// A finding: the message, then abort(), which libFuzzer saves as a crash input.
#define FUZZ_CHECK(condition, ...)                                                              \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, "  " __VA_ARGS__);                                                   \
      std::fprintf(stderr, "\n");                                                               \
      std::abort();                                                                             \
    }                                                                                           \
  } while (0)

// A small deterministic generator: the same input always cuts the same way.
class Rng {
 public:
  explicit Rng(uint64_t seed) : x_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return x_;
  }
  // In [0, n), n > 0.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }

 private:
  uint64_t x_;
};

inline uint64_t HashOf(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return h;
}

// The bytes cut into chunks of 1 to max_chunk bytes, borders drawn from seed.
inline std::vector<std::string_view> CutIntoChunks(std::string_view bytes, uint64_t seed, size_t max_chunk) {
  Rng rng(seed);
  std::vector<std::string_view> chunks;
  while (!bytes.empty()) {
    size_t n = 1 + rng.below(max_chunk);
    if (n > bytes.size()) n = bytes.size();
    chunks.push_back(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  return chunks;
}

// A scratch directory for the process under $DORVANE_FUZZ_SCRATCH, or on
// tmpfs where there is one; removed at exit (the path is never freed, so the
// exit handler can still read it).
inline const std::string& ScratchDirectory() {
  static const std::string* dir = [] {
    const char* chosen = std::getenv("DORVANE_FUZZ_SCRATCH");
    std::string base = chosen ? chosen : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    auto* path = new std::string(base + "/dorvane-fuzz-XXXXXX");
    if (!mkdtemp(path->data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDirectory(), ignored);
    });
    return path;
  }();
  return *dir;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

inline std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

}  // namespace dorvane::fuzz
