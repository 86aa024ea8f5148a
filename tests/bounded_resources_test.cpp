// A line that never stops: megabytes without a line feed during a wait, and
// escape sequences that never end, hold memory to a fixed bound. (The same at
// 100 MB, with peak memory and rate, is bench/flood_bench.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dialogue/prompt_matcher.h"
#include "platform/console/ansi_parser.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

constexpr size_t kChunk = 4096;
constexpr size_t kFlood = 4 * 1024 * 1024;
// The unfinished line's bound (64 KiB) and one chunk, and as much again of
// text the wait has consumed but not yet given back.
constexpr size_t kLineBufferBound = 2 * (64 * 1024 + kChunk);

// A wait receives `flood` in chunks, then the prompt; the LineBuffer's size
// is sampled every time the wait would block.
size_t LargestLineBufferDuring(Rig& rig, const std::string& pattern) {
  rig.p.console.keep_transcript(false);
  std::string chunk;
  while (chunk.size() < kChunk) chunk += pattern;
  chunk.resize(kChunk);
  size_t largest = 0;
  for (size_t sent = 0; sent < kFlood; sent += kChunk)
    rig.later([&, chunk] {
      largest = std::max({largest, MatcherOf(rig.s).LineBuffer.size(), MatcherOf(rig.s).LineBuffer.capacity()});
      rig.line->arrive(chunk);
    });
  rig.later([&] { rig.line->arrive("\r\nCommand [TL=00:00:00]:[1] (?=Help)? "); });
  MatcherOf(rig.s).PromptSet[1] = "(?=Help)?";
  MatcherOf(rig.s).PromptCount = 1;
  Outcome out = rig.run([&] { WaitForPrompt(rig.s); });
  EXPECT_EQ(out.ending, Ending::Returned);
  EXPECT_EQ(MatcherOf(rig.s).MatchIndex, 1);
  return largest;
}

TEST(BoundedResources, NoLineFeedDuringAWaitKeepsTheLineBufferBounded) {
  Rig rig;
  size_t largest = LargestLineBufferDuring(rig, "\x1b[1;33mWarps to Sector(s) :  2817 - 3420\x1b[0m\r");
  EXPECT_LE(largest, kLineBufferBound);
  EXPECT_GT(largest, 64u * 1024);  // the flood did reach the bound
  EXPECT_EQ(rig.s.MatchedText, "Command [TL=00:00:00]:[1] (?=Help)? ");
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer, "");
}

TEST(BoundedResources, UnendingEscapeSequencesHoldNothing) {
  // During a wait: the LineBuffer as above, the console's driver drops each
  // sequence at its cap and draws on.
  Rig rig;
  size_t largest = LargestLineBufferDuring(rig, "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;");
  EXPECT_LE(largest, kLineBufferBound);
  rig.p.console.write("\x1b[1;1HOK");
  EXPECT_EQ(rig.row(1).substr(0, 2), "OK");

  // The parser alone: one sequence that never ends, and quoted text that never closes.
  struct Counter : AnsiParser::Handler {
    size_t drawn = 0, sequences = 0;
    void draw(std::string_view run) override { drawn += run.size(); }
    void control(uint8_t) override {}
    void sequence(const AnsiSequence&) override { ++sequences; }
  };
  for (const std::string& opening : {std::string("\x1b["), std::string("\x1b[\"")}) {
    Counter counter;
    AnsiParser parser;
    parser.feed(opening, counter);
    const std::string digits(kChunk, '7');
    for (size_t sent = 0; sent < kFlood; sent += kChunk) parser.feed(digits, counter);
    EXPECT_EQ(counter.sequences, 0u);
    // The cap's worth of bytes after ESC [ is dropped with the sequence; the rest is drawn.
    EXPECT_EQ(counter.drawn, kFlood - (AnsiParser::kMaxSequenceBytes + 1 - (opening.size() - 2)));
    EXPECT_FALSE(parser.in_sequence());
  }
}

}  // namespace
}  // namespace dorvane::testing
