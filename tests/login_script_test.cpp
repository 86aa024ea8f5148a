/*
 * Checks login scripts from their text to the talk with a board, and the time limit on a wait for
 * a prompt. ParseLoginStep makes a step from a line, and RunLoginScript waits for each step's text
 * and sends its answer through the Rig, whose fake line replies from LoginBoard's on_write. The
 * board must be set up before rig.run starts. An empty text from the script means success. The
 * limit lives in the matcher's state, which later waits share, so the tests check that it is gone
 * however a login ends.
 */
#include <gtest/gtest.h>

#include "dialogue/login_script.h"
#include "dialogue/prompt_matcher.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

struct StepCase {
  const char* line;
  bool good;
  int seconds;
  std::string wait, send, failure;  // or, for a bad line, part of the problem in wait
};

TEST(LoginScript, StepsAreReadWithTheirEscapes) {
  // Blanks around a field are trimmed, so one that counts is written \s: "Password:\s" waits for
  // "Password: ". An escaped \| does not split fields. %u and %p stay as they are at this stage.
  const StepCase cases[] = {
      {"30 | Your name? | %u\\r", true, 30, "Your name?", "%u\r", ""},
      {"5|Password:\\s|%p\\r\\n|Login incorrect", true, 5, "Password: ", "%p\r\n", "Login incorrect"},
      {"  10 | a\\|b | \\e[0m\\t\\\\ ", true, 10, "a|b", "\x1b[0m\t\\", ""},
      {"3600 | x | ", true, 3600, "x", "", ""},
      {"30 | only two", false, 0, "a login step is SECONDS | WAIT | SEND", "", ""},
      {"1 | a | b | c | d", false, 0, "a login step is", "", ""},
      {"0 | a | b", false, 0, "not a number of seconds from 1 to 3600", "", ""},
      {"3601 | a | b", false, 0, "not a number of seconds", "", ""},
      {"2s | a | b", false, 0, "the time limit \"2s\"", "", ""},
      {"5 |  | b", false, 0, "waits for nothing", "", ""},
      {"5 | a | b\\", false, 0, "a \\ at the end", "", ""},
      {"5 | a\\q | b", false, 0, "unknown escape \\q", "", ""},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string problem;
    std::optional<LoginStep> step = ParseLoginStep(c.line, &problem);
    // Fatal on a mismatch, because the checks below read through step, which is empty for a bad
    // line.
    ASSERT_EQ(step.has_value(), c.good) << problem;
    if (!c.good) {
      EXPECT_NE(problem.find(c.wait), std::string::npos) << problem;
      continue;
    }
    EXPECT_EQ(step->seconds, c.seconds);
    EXPECT_EQ(step->wait, c.wait);
    EXPECT_EQ(step->send, c.send);
    EXPECT_EQ(step->failure, c.failure);
  }
}

TEST(LoginScript, EscapedTextReadsBackAsItWas) {
  // The first text has what plain writing would lose: blanks at both ends, a separator and a
  // backslash.
  for (std::string text : {std::string(" a|b\\c\r\n\t\x1b "), std::string("plain"), std::string("%u 50%")}) {
    std::string problem;
    std::optional<LoginStep> step = ParseLoginStep("9 | w | " + EscapeLoginText(text), &problem);
    ASSERT_TRUE(step) << problem;
    EXPECT_EQ(step->send, text);
  }
}

TEST(LoginScript, ThePasswordGoesWherePercentPStands) {
  LoginStep step{1, "w", "%p\r%%p%", ""};
  // The text is gone through once: %p gives the password, %% a single percent, and a last % stands
  // for itself. The "%p" inside the password is therefore not replaced again.
  EXPECT_EQ(SendText(step, "se%pret"), "se%pret\r%p%");
}

// A board that asks for a name and then a password, and says whether it was right.
void LoginBoard(Rig& rig, const std::string& right_password) {
  rig.line->arrive("\r\nWelcome\r\nYour name? ");
  // The lambda owns typed and is mutable, so the input adds up over several writes and each reply
  // waits for a whole line. Sizes up to 4 are left out of the last test because "zed\r" is the
  // name alone, not a password.
  rig.line->on_write = [right_password, typed = std::string()](FakeLink& line, std::string_view bytes) mutable {
    typed += bytes;
    if (typed == "zed\r") line.arrive("zed\r\nPassword: ");
    if (typed == "zed\r" + right_password + "\r") line.arrive("\r\nCommand (?=Help)? ");
    if (typed.size() > 4 && typed.back() == '\r' && typed != "zed\r" + right_password + "\r")
      line.arrive("\r\nLogin incorrect\r\nYour name? ");
  };
}

std::vector<LoginStep> Steps(std::initializer_list<const char*> lines) {
  std::vector<LoginStep> steps;
  for (const char* line : lines) {
    std::string problem;
    // Dereferenced unchecked, so the lines given must be valid.
    steps.push_back(*ParseLoginStep(line, &problem));
  }
  return steps;
}

TEST(LoginScript, LogsInThroughThePromptMatcher) {
  Rig rig;
  LoginBoard(rig, "secret");
  Text told;
  Outcome out = rig.run([&] {
    told = RunLoginScript(rig.s,
                          Steps({"30 | name? | zed\\r", "30 | Password: | %p\\r | Login incorrect",
                                 "30 | (?=Help)? |  | Login incorrect"}),
                          "secret");
  });
  ASSERT_EQ(out.ending, Ending::Returned);
  EXPECT_EQ(told, "");
  EXPECT_EQ(rig.sent, "zed\rsecret\r");
  // Step 3 sends nothing; it waits for this prompt as plain text, and what arrives during the
  // login is still shown.
  EXPECT_NE(rig.take_screen_bytes().find("Command (?=Help)? "), std::string::npos);
  // The game's own waits that follow have no time limit.
  EXPECT_FALSE(MatcherOf(rig.s).TimeLimit);
  EXPECT_FALSE(rig.p.wake_by);
}

TEST(LoginScript, AWrongPasswordStopsAtTheBoardsAnswer) {
  Rig rig;
  LoginBoard(rig, "secret");
  Text told;
  Outcome out = rig.run([&] {
    told = RunLoginScript(rig.s,
                          Steps({"30 | name? | zed\\r", "30 | Password: | %p\\r | Login incorrect",
                                 "30 | (?=Help)? |  | Login incorrect"}),
                          "wrong");
  });
  ASSERT_EQ(out.ending, Ending::Returned);
  // The refusal belongs to step 3, although step 2 sent the password: step 2's own wait had ended
  // at "Password:", and the answer arrives during the next one.
  EXPECT_EQ(told, "login step 3: the board said \"Login incorrect\"; the login stopped there.");
  EXPECT_EQ(rig.sent, "zed\rwrong\r");  // nothing more after the answer
  EXPECT_FALSE(MatcherOf(rig.s).TimeLimit);
}

TEST(LoginScript, EscAbandonsTheLoginAndLeavesNoTimeLimit) {
  Rig rig;
  rig.line->arrive("Your name? ");
  rig.later([&] { rig.keys->push("\x1b"); });
  Outcome out = rig.run([&] { RunLoginScript(rig.s, Steps({"30 | Password: | x\\r"}), ""); });
  // Esc leaves by a run-time error instead of a returned text, so clearing the limit must work on
  // that way out too.
  EXPECT_EQ(out.ending, Ending::RunTimeError);
  EXPECT_EQ(out.error, 150);
  EXPECT_EQ(rig.sent, "");
  EXPECT_FALSE(MatcherOf(rig.s).TimeLimit);
  EXPECT_FALSE(rig.p.wake_by);
}

TEST(PromptMatcher, AWaitPastItsTimeLimitEndsWithIndexZeroAndATextThatCameStillWins) {
  {
    Rig rig;
    rig.line->arrive("nothing awaited");
    MatcherOf(rig.s).TimeLimit = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    int k = -1;
    // The rig throws Deadlock if the wait blocks: a wait past its limit must not.
    ASSERT_EQ(rig.run([&] { k = WaitFor(rig.s, {"Password:"}); }).ending, Ending::Returned);
    EXPECT_EQ(k, 0);
    EXPECT_FALSE(rig.p.wake_by);
  }
  {
    Rig rig;
    rig.line->arrive("Password: ");
    MatcherOf(rig.s).TimeLimit = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    int k = -1;
    ASSERT_EQ(rig.run([&] { k = WaitFor(rig.s, {"Password:"}); }).ending, Ending::Returned);
    // Texts are numbered from 1, leaving 0 for the time limit. Text already received is matched
    // before the limit counts, even a second late.
    EXPECT_EQ(k, 1);
  }
}

}  // namespace
}  // namespace dorvane::testing
