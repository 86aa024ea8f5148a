/*
 * Runs the prompt wait against a scripted line and keyboard and checks where it stops, what it
 * matched and what it leaves for the next wait. A Rig supplies the session: text and keys are
 * either queued before the run or handed over by later() steps, and run() reports how the wait
 * ended. Received text collects in LineBuffer, is taken line by line and compared with the
 * numbered prompt entries, and an unfinished last line stays there to be searched again when more
 * arrives. Esc ends the wait with run-time error 150, while other keys only bring a notice to the
 * screen.
 */
#include <gtest/gtest.h>

#include "dialogue/prompt_matcher.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

const std::string kBusyNotice =
    "\r\r\n\x1b[1;37;40mCurrently in a trading routine.\r\n\x1b[1;37;40mPress <Esc> to abort trade routine.\r\n";

// Each chunk reaches the line only when the wait would block, one at a time.
void ArriveOneByOne(Rig& rig, const std::vector<std::string>& chunks) {
  // The chunk is captured by value because the step runs later, inside run().
  for (const std::string& chunk : chunks) rig.later([&rig, chunk] { rig.line->arrive(chunk); });
}

// One wait from start to end: the state before it, the input, and the state expected after it.
// buffer_after is checked even when the wait never ends, so lost and kept text are both covered.
struct MatchCase {
  const char* name;
  std::string buffer_before;  // left in the LineBuffer by an earlier wait
  std::vector<std::string> chunks;
  std::vector<std::string> prompts;
  int index;  // 0: the wait never ends
  std::string matched;
  std::string buffer_after;
};

// GoogleTest finds this by its name and prints the case's name in place of the struct's raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, EndsOnTheRightTextAndKeepsTheRest) {
  const MatchCase& c = GetParam();
  Rig rig;
  MatcherOf(rig.s).LineBuffer = c.buffer_before;
  ArriveOneByOne(rig, c.chunks);
  // Entries count from 1, so prompts[0] goes into PromptSet[1] and MatchIndex 0 is free to mean no
  // match in the table.
  for (size_t k = 0; k < c.prompts.size(); ++k) MatcherOf(rig.s).PromptSet[k + 1] = c.prompts[k];
  MatcherOf(rig.s).PromptCount = static_cast<int>(c.prompts.size());
  MatcherOf(rig.s).PromptSet[c.prompts.size() + 1] = "unused entry above the count";

  Outcome out = rig.run([&] { WaitForPrompt(rig.s); });

  // Without a match the wait asks for more input after the last step has run, which the rig
  // reports as Deadlock.
  if (c.index == 0) {
    EXPECT_EQ(out.ending, Ending::Deadlock);
  } else {
    ASSERT_EQ(out.ending, Ending::Returned);
    EXPECT_EQ(MatcherOf(rig.s).MatchIndex, c.index);
    EXPECT_EQ(rig.s.MatchedText, c.matched);
  }
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer, c.buffer_after);
  EXPECT_EQ(rig.s.PendingKey, "");
}

// A finished line is searched with its carriage return but without its line feed. In the first
// case "has two\r" is searched against both entries before "has one" is looked at, so entry 2 wins
// and the second line stays buffered. Within one line the lowest entry wins, wherever its text
// stands. An unfinished line that matches is taken whole, including text behind the prompt.
INSTANTIATE_TEST_SUITE_P(
    PromptMatcher, Matching,
    ::testing::Values(
        MatchCase{"EarlierLineWinsOverLowerEntryInALaterLine",
                  "",
                  {"has two\r\nhas one\r\nrest"},
                  {"one", "two"},
                  2,
                  "has two\r",
                  "has one\r\nrest"},
        MatchCase{
            "LowestEntryWinsWithinALine", "", {"three and one\r\n"}, {"one", "two", "three"}, 1, "three and one\r", ""},
        MatchCase{"PromptSplitOverTwoChunks", "", {"Your offer [200]", " ? "}, {"] ?"}, 1, "Your offer [200] ? ", ""},
        MatchCase{"TextBehindAnUnfinishedPromptGoesWithIt",
                  "",
                  {"Enter [T] ? and more"},
                  {"[T]"},
                  1,
                  "Enter [T] ? and more",
                  ""},
        MatchCase{"EntrySplitAcrossALineFeedNeverMatches", "", {"price ]\r\n? later"}, {"] ?"}, 0, "", "? later"},
        MatchCase{
            "EntrySplitAcrossChunksInsideALine", "", {"Fuel O", "re\r\nnext"}, {"Fuel Ore"}, 1, "Fuel Ore\r", "next"},
        MatchCase{"EmptyLinesAreDiscarded", "", {"\n\r\n", "ok?"}, {"ok?"}, 1, "ok?", ""},
        MatchCase{
            "LinesLeftByTheLastWaitComeFirst", "old prompt)?\r\n", {"new prompt)?"}, {")?"}, 1, "old prompt)?\r", ""},
        MatchCase{
            "LeftoverUnfinishedLineIsSearchedAgainForNewEntries", "[Y] waiting", {}, {"[Y]"}, 1, "[Y] waiting", ""},
        MatchCase{"LinesWithoutAnEntryAreLost", "", {"a\r\nb\r\n", "c"}, {"x"}, 0, "", "c"},
        MatchCase{"CaseAndEscapesCount",
                  "",
                  {"\x1b[1mNOW ON\x1b[0m now on\r\n"},
                  {"now ON", "[0m now"},
                  2,
                  "\x1b[1mNOW ON\x1b[0m now on\r",
                  ""},
        MatchCase{"CountZeroNeverEnds", "", {"anything\r\n", "at all"}, {}, 0, "", "at all"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PromptMatcher, EchoesEveryChunkUnchangedBeforeExaminingIt) {
  Rig rig;
  rig.line->arrive("first line\r\n\fsecond");
  rig.line->arrive(" part)? and after");
  MatcherOf(rig.s).PromptSet[1] = ")?";
  MatcherOf(rig.s).PromptCount = 1;
  ASSERT_EQ(rig.run([&] { WaitForPrompt(rig.s); }).ending, Ending::Returned);
  // The form feed reaches the screen as the clear sequence ESC [2J, and the same translated text
  // is what gets searched.
  EXPECT_EQ(rig.take_screen_bytes(), "first line\r\n\x1b[2Jsecond part)? and after");
  EXPECT_EQ(rig.s.MatchedText, "\x1b[2Jsecond part)? and after");  // compared as translated
}

TEST(PromptMatcher, OtherKeysGetTheBusyNoticeAndNeverReachTheGame) {
  Rig rig;
  rig.line->arrive("Your off");
  rig.later([&] { rig.keys->push("x"); });
  rig.later([&] { rig.keys->push(Ext(59)); });
  rig.later([&] { rig.line->arrive("er [9] ? "); });
  // This key is dropped without a notice: the expected screen shows two notices, for the two keys
  // pushed later.
  rig.s.PendingKey = " ";  // as an automatic function is entered
  EXPECT_EQ(rig.run([&] { WaitFor(rig.s, {"] ?"}); }).ending, Ending::Returned);
  EXPECT_EQ(rig.take_screen_bytes(), "Your off" + kBusyNotice + kBusyNotice + "er [9] ? ");
  EXPECT_EQ(rig.sent, "");
  EXPECT_EQ(rig.s.PendingKey, "");
}

TEST(PromptMatcher, EscAbandonsAtOnceAndLeavesUnexaminedLines) {
  // Both buffers hold text that would match, so the case fails if the buffer is examined before
  // the keyboard.
  for (const char* buffer : {"line one\r\nline two\r\n", "unfinished"}) {
    SCOPED_TRACE(buffer);
    Rig rig;
    MatcherOf(rig.s).LineBuffer = buffer;
    rig.line->arrive("not read\r\n");
    rig.keys->push("\x1b");
    Outcome out = rig.run([&] { WaitFor(rig.s, {"line", "unfinished"}); });
    EXPECT_EQ(out.ending, Ending::RunTimeError);
    EXPECT_EQ(out.error, 150);
    EXPECT_EQ(MatcherOf(rig.s).LineBuffer, buffer);
    // The Esc stays pending after the error, unlike other keys, which are cleared.
    EXPECT_EQ(rig.s.PendingKey, "\x1b");
    EXPECT_EQ(rig.take_screen_bytes(), "");  // nothing of that pass was done
  }
}

TEST(PromptMatcher, EscLaterKeepsWhatIsStillToBeExamined) {
  Rig rig;
  rig.line->arrive("no entry\r\nstill unfinished");
  rig.later([&] { rig.keys->push("\x1b"); });
  Outcome out = rig.run([&] { WaitFor(rig.s, {"nothing like it"}); });
  EXPECT_EQ(out.error, 150);
  // The finished line was searched and dropped before the key came; only the unfinished one is
  // left.
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer, "still unfinished");
}

// The LineBuffer's bound: a game that sends megabytes without a line feed.
TEST(PromptMatcher, UnfinishedLineStaysBoundedAndKeepsItsNewestBytes) {
  Rig rig;
  const std::string block(4096, 'x');
  // Capturing block by reference is fine here, since it outlives the run that calls these steps.
  for (int i = 0; i < 256; ++i) rig.later([&] { rig.line->arrive(block); });  // 1 MiB
  rig.later([&] { rig.line->arrive("tail"); });
  rig.later([&] { rig.keys->push("\x1b"); });
  EXPECT_EQ(rig.run([&] { WaitFor(rig.s, {"never sent"}); }).error, 150);
  // The limit is 64 KiB, and a cut must still leave at least 32 KiB. The last five bytes show that
  // the cut takes the oldest text, since "tail" still follows an x.
  EXPECT_LE(MatcherOf(rig.s).LineBuffer.size(), 64u * 1024);
  EXPECT_GE(MatcherOf(rig.s).LineBuffer.size(), 32u * 1024);
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer.substr(MatcherOf(rig.s).LineBuffer.size() - 5), "xtail");
}

TEST(PromptMatcher, EntrySplitWhereTheBoundCutsIsStillFound) {
  // The chunk that carries the first half of the prompt is the one that
  // takes the unfinished line past its bound.
  Rig rig;
  // 65533 bytes are 3 short of the limit; the next 7 bring the line to 65540 and force a cut while
  // "(?=He" is its newest text. The cut must keep that half for "lp)?" to complete the entry.
  rig.line->arrive(std::string(64 * 1024 - 3, 'x'));
  rig.later([&] { rig.line->arrive("yy(?=He"); });
  rig.later([&] { rig.line->arrive("lp)?"); });
  ASSERT_EQ(rig.run([&] { WaitFor(rig.s, {"(?=Help)?"}); }).ending, Ending::Returned);
  const std::string& m = rig.s.MatchedText;
  EXPECT_LE(m.size(), 64u * 1024);
  EXPECT_EQ(m.substr(m.size() - 12), "xyy(?=Help)?");
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer, "");
}

TEST(PromptMatcher, ManyLinesInOneChunkAreExaminedInOrder) {
  Rig rig;
  std::string chunk;
  for (int i = 0; i < 20000; ++i) chunk += "line " + std::to_string(i) + "\r\n";
  rig.line->arrive(chunk + "prompt)?");
  // The carriage return in the first entry matches because it is part of the searched line. The
  // 19999 lines before it hold neither entry, and the prompt behind it would match entry 2 if the
  // order were lost.
  ASSERT_EQ(rig.run([&] { WaitFor(rig.s, {"line 19999\r", ")?"}); }).ending, Ending::Returned);
  EXPECT_EQ(MatcherOf(rig.s).MatchIndex, 1);
  EXPECT_EQ(MatcherOf(rig.s).LineBuffer, "prompt)?");
}

}  // namespace
}  // namespace dorvane::testing
