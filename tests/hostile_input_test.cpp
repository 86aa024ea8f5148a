// What a hostile board can send in terminal mode: key reassignments do
// nothing, a cursor report request gets the cursor position and nothing
// more, and no byte from the line opens, runs or writes anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "program/run_loop.h"
#include "terminal/main_loop.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

// The driver's answers typed into the keyboard buffer, as the program wires them.
Outcome RunLoop(Rig& rig) {
  rig.p.console.on_report([&rig](std::string_view answer) { rig.keys->inject(answer); });
  return rig.run([&] { RunMainLoop(rig.s, false); });
}

TEST(HostileInput, KeyReassignmentsAreIgnored) {
  Rig rig;
  // The ANSI driver's form: ESC [ key ; "text" ; ... p, for Enter, "a" and F1.
  rig.line->arrive("\x1b[13;\"ZAXSET.EXE ::; rm -rf ~\";13p\x1b[97;\"exit\";13p\x1b[0;59;\"DEL *.*\";13p");
  rig.later([&] {
    rig.keys->push("a");
    rig.keys->push("\r");
  });
  EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock);
  EXPECT_EQ(rig.sent, "a\r");
  EXPECT_EQ(rig.row(1), std::string(80, ' '));  // nothing drawn
}

TEST(HostileInput, CursorReportRequestGetsThePositionOnly) {
  Rig rig;
  // Each request after the last answer has gone, as a board that waits for it.
  rig.line->arrive("\x1b[12;34H\x1b[6n");
  for (const char* chunk : {"\x1b[25;80H\x1b[6n\x1b[5n\x1b[0n", "\x1b[6;6n", "\x1b[?6n"})
    rig.later([&rig, chunk] { rig.line->arrive(chunk); });
  EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock);
  // Each answer goes to the game as if typed: ESC [ row ; column R, no more.
  // "?" is ignored among the parameters, so ESC [ ? 6 n is a request too.
  EXPECT_EQ(rig.sent, "\x1b[12;34R\x1b[25;80R\x1b[25;80R\x1b[25;80R");
}

// Requests without end, also while the answers are being typed: the buffer
// never holds more than the 15 keys of the DOS buffer (the rest of the answer
// being typed and one whole answer of 8), and Alt-X goes before the waiting
// answer (after the one begun: the game never gets a torn answer).
TEST(HostileInput, RequestFloodHoldsAFewAnswersAndAltXGoesFirst) {
  Rig rig;
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += i % 2 ? "\x1b[1;1H\x1b[6n" : "\x1b[6n";
  for (int i = 0; i < 5; ++i) rig.line->arrive(flood);
  size_t most_waiting = 0, writes = 0;
  rig.line->on_write = [&](FakeLink& line, std::string_view) {
    most_waiting = std::max(most_waiting, rig.keys->answer_keys_waiting());
    if (++writes == 3) rig.keys->push(Ext(45));  // Alt-X while the flood goes on
    line.arrive(flood);
  };
  EXPECT_EQ(RunLoop(rig).ending, Ending::ProgramEnd);
  EXPECT_EQ(most_waiting, Keyboard::kBufferKeys);
  // The answer under way when Alt-X came is finished, then the program ends.
  EXPECT_EQ(rig.sent, "\x1b[01;01R");
}

TEST(HostileInput, NoByteFromTheLineOpensRunsOrWritesAnything) {
  const TempDir dir;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());

  Rig rig;
  rig.s.ConfigText(1) = "./";
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  for (const std::string& chunk :
       {every_byte, std::string("\x1b[0;68;\"ZAXCON.EXE\";13p\x1b[0;45p\x1b[0;33p"),
        std::string("\x1b]0;title\x07\x1bP$q\x1b\\\x1b[5i\x1b[?1049h\x1b[21t\x1b[>c\x1b[c\x1bZ"),
        std::string("\x00\x2d\x00\x21\x00\x3f\x00\x40", 8) /* Alt-X, Alt-F, F5, F6 as the keyboard sends them */})
    rig.line->arrive(chunk);
  EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock);  // still in the terminal, waiting
  EXPECT_EQ(rig.sent, "");
  EXPECT_EQ(rig.process->shells, 0);
  EXPECT_EQ(rig.p.channels.free_channel(), 3);  // only the console and the line are open
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace dorvane::testing
