// WaitForPrompt against a matcher written straight from its rules, under any
// prompt sets, any received bytes, any chunking and keys at any moment.
//
// The input describes up to eight waits (each with its own prompt set) and
// the events that reach the program whenever it would block: groups of
// chunks and keys (any key, Esc included), and long chunks for the
// unfinished-line bound. Both matchers get the same events at the same
// moments; after every wait they must agree on how it ended, MatchIndex,
// MatchedText, the LineBuffer left behind and everything echoed to the
// screen, and nothing may have been sent to the game.
#include <fuzzer/FuzzedDataProvider.h>

#include <deque>
#include <string>
#include <vector>

#include "dialogue/prompt_matcher.h"
#include "fuzz/fuzz_common.h"
#include "tests/support/rig.h"

using namespace dorvane;
using namespace dorvane::testing;

namespace {

// The LineBuffer's bound as the matcher declares it: past this many bytes
// without a line feed and without a match, only the newest part is kept.
constexpr size_t kUnfinishedLineLimit = 64 * 1024;
constexpr size_t kUnfinishedLineKeep = 32 * 1024;

const std::string kEsc = "\x1b";
const std::string kBusyNotice =
    "\r\r\n\x1b[1;37;40mCurrently in a trading routine.\r\n\x1b[1;37;40mPress <Esc> to abort trade routine.\r\n";

struct Event {
  bool is_key;
  std::string bytes;
};
using Group = std::vector<Event>;

enum class End { Match, Esc, Deadlock };

struct Result {
  End end;
  int index = 0;
  std::string matched;
  bool operator==(const Result&) const = default;
};

// The reference: one pass at a time, exactly as the rules read.
class ReferenceMatcher {
 public:
  explicit ReferenceMatcher(const std::vector<Group>& groups) : groups_(groups) {}

  Result wait(const std::vector<std::string>& prompts) {
    size_t keep = kUnfinishedLineKeep;  // never less than the longest entry less one byte
    for (const std::string& p : prompts) keep = std::max(keep, p.size() - 1);
    for (;;) {
      std::string key = next_key();
      if (key == kEsc) return {End::Esc, 0, ""};
      if (!key.empty()) screen += kBusyNotice;
      size_t lf = line_buffer.find('\n');
      if (lf != std::string::npos) {  // branch A: the first complete line
        std::string line = line_buffer.substr(0, lf);
        line_buffer.erase(0, lf + 1);
        if (int k = FirstEntry(prompts, line)) return {End::Match, k, line};
        continue;
      }
      bool received = false;  // branch B
      if (!chunks_.empty()) {
        std::string chunk = FormFeedTranslated(chunks_.front());
        chunks_.pop_front();
        screen += chunk;
        line_buffer += chunk;
        received = true;
      }
      if (line_buffer.find('\n') != std::string::npos) continue;
      if (int k = FirstEntry(prompts, line_buffer)) {
        Result r{End::Match, k, line_buffer};
        line_buffer.clear();
        return r;
      }
      if (line_buffer.size() > kUnfinishedLineLimit) line_buffer = line_buffer.substr(line_buffer.size() - keep);
      if (key.empty() && !received && !deliver_next_group()) return {End::Deadlock, 0, ""};
    }
  }

  std::string line_buffer;
  std::string screen;

 private:
  static int FirstEntry(const std::vector<std::string>& prompts, const std::string& text) {
    for (size_t k = 0; k < prompts.size(); ++k)
      if (text.find(prompts[k]) != std::string::npos) return static_cast<int>(k + 1);
    return 0;
  }
  // ReadChunk's rule: the first form feed of a chunk becomes ESC [ 2J.
  static std::string FormFeedTranslated(std::string chunk) {
    size_t ff = chunk.find('\f');
    if (ff != std::string::npos) chunk.replace(ff, 1, "\x1b[2J");
    return chunk;
  }
  std::string next_key() {
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool deliver_next_group() {
    if (next_group_ == groups_.size()) return false;
    for (const Event& e : groups_[next_group_++]) {
      if (e.is_key) {
        keys_.push_back(e.bytes);
      } else if (!e.bytes.empty()) {
        chunks_.push_back(e.bytes);
      }
    }
    return true;
  }

  const std::vector<Group>& groups_;
  size_t next_group_ = 0;
  std::deque<std::string> chunks_, keys_;
};

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s.substr(0, 200)) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// A chunk made of pieces of the waits' entries, line ends and other bytes,
// so that entries arrive whole, split, twice, or across a line feed.
std::string ChunkOfPieces(FuzzedDataProvider& in, const std::vector<std::string>& entries) {
  std::string chunk;
  for (size_t n = in.ConsumeIntegralInRange<size_t>(1, 6); n > 0; --n) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 5: chunk += "\r\n"; break;
      case 4: chunk += in.ConsumeRandomLengthString(8); break;
      default: {  // a whole entry, or a part of one
        if (entries.empty()) break;
        const std::string& e = entries[in.ConsumeIntegralInRange<size_t>(0, entries.size() - 1)];
        size_t from = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, e.size()) : 0;
        size_t to = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(from, e.size()) : e.size();
        chunk += e.substr(from, to - from);
      }
    }
  }
  return chunk;
}

// Mostly chunks of pieces; an input that has run out reads as such a chunk.
Event ReadEvent(FuzzedDataProvider& in, const std::vector<std::string>& entries) {
  switch (in.ConsumeIntegralInRange<int>(0, 19)) {
    case 19: return {true, kEsc};
    case 18: {
      std::string key = in.ConsumeRandomLengthString(2);
      return {true, key.empty() ? "x" : key};
    }
    case 17: {  // a long chunk: a piece repeated, for the bound
      std::string piece = in.ConsumeRandomLengthString(64);
      size_t times = in.ConsumeIntegralInRange<size_t>(1, 2048);
      std::string chunk;
      for (size_t i = 0; i < times && !piece.empty(); ++i) chunk += piece;
      return {false, chunk};
    }
    case 16:
    case 15: return {false, in.ConsumeRandomLengthString(48)};
    default: return {false, ChunkOfPieces(in, entries)};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::vector<std::string>> prompt_sets(in.ConsumeIntegralInRange<size_t>(1, 8));
  for (auto& prompts : prompt_sets) {
    prompts.resize((in.ConsumeIntegralInRange<size_t>(0, 7) + 1) % 8);  // 1 when the input has run out
    for (std::string& p : prompts) {
      p = in.ConsumeRandomLengthString(12);
      if (p.empty()) p = ")?";  // the callers' entries are never empty
    }
  }
  std::vector<std::string> entries;
  for (const auto& prompts : prompt_sets) entries.insert(entries.end(), prompts.begin(), prompts.end());
  std::vector<Group> groups;
  while (in.remaining_bytes() > 0) {
    Group g(in.ConsumeIntegralInRange<size_t>(1, 3));
    for (Event& e : g) e = ReadEvent(in, entries);
    groups.push_back(std::move(g));
  }

  Rig rig;
  for (const Group& g : groups)
    rig.later([&rig, &g] {
      for (const Event& e : g) {
        if (e.is_key) {
          rig.keys->push(e.bytes);
        } else {
          rig.line->arrive(e.bytes);
        }
      }
    });
  ReferenceMatcher reference(groups);

  for (const auto& prompts : prompt_sets) {
    for (size_t k = 0; k < prompts.size(); ++k) MatcherOf(rig.s).PromptSet[k + 1] = prompts[k];
    MatcherOf(rig.s).PromptSet[prompts.size() + 1] = "\n";  // above the count: must never count
    MatcherOf(rig.s).PromptCount = static_cast<int>(prompts.size());
    Outcome out = rig.run([&] { WaitForPrompt(rig.s); });

    Result got;
    if (out.ending == Ending::Returned) {
      got = {End::Match, MatcherOf(rig.s).MatchIndex, rig.s.MatchedText};
      FUZZ_CHECK(rig.s.PendingKey.empty(), "PendingKey not empty after a match");
    } else if (out.ending == Ending::RunTimeError && out.error == 150) {
      got = {End::Esc, 0, ""};
      FUZZ_CHECK(rig.s.PendingKey == kEsc, "Esc not left in PendingKey");
    } else {
      FUZZ_CHECK(out.ending == Ending::Deadlock, "the wait ended some other way (%d, error %d)",
                 static_cast<int>(out.ending), out.error);
      got = {End::Deadlock, 0, ""};
    }
    Result want = reference.wait(prompts);
    FUZZ_CHECK(got == want, "ended %d index %d \"%s\", the rules say %d index %d \"%s\"", static_cast<int>(got.end),
               got.index, Printable(got.matched).c_str(), static_cast<int>(want.end), want.index,
               Printable(want.matched).c_str());
    FUZZ_CHECK(MatcherOf(rig.s).LineBuffer == reference.line_buffer, "LineBuffer \"%s\", the rules leave \"%s\"",
               Printable(MatcherOf(rig.s).LineBuffer).c_str(), Printable(reference.line_buffer).c_str());
    FUZZ_CHECK(rig.p.console.transcript() == reference.screen, "the screen got other bytes than the rules echo");
    if (got.end == End::Deadlock) break;
  }
  FUZZ_CHECK(rig.sent.empty(), "a wait sent bytes to the game");
  return 0;
}
