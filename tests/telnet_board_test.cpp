/*
 * Runs dorvane's telnet codec against gamesim's board side in memory, with no socket between them.
 * A Wire carries each side's output to the other until both fall silent, and gathers the plain
 * data that each end decodes. One test checks what the two have agreed on, the other that data
 * then crosses intact; connect must come first there, since a bare CR passes unchanged only under
 * BINARY.
 */
#include <gtest/gtest.h>

#include "platform/links/telnet_codec.h"
#include "sim/telnet_transport.h"

namespace dorvane {
namespace {

using namespace telnet_option;

// dorvane's codec and gamesim's board side, wired back to back.
struct Wire {
  TelnetCodec terminal{TerminalProfile()};
  gamesim::BoardTelnet board;
  std::string game_got, terminal_got;

  // Passes bytes both ways until neither side has anything more to say.
  void settle(std::string to_board, std::string to_terminal) {
    // Each round hands over what the other side said in the round before; the cap turns endless
    // answering into a failure instead of a hang.
    for (int round = 0; round < 20 && !(to_board.empty() && to_terminal.empty()); ++round) {
      std::string answers;
      game_got += board.from_terminal(to_board, answers);
      terminal.receive(to_terminal, terminal_got);
      to_terminal = answers;
      to_board = terminal.take_output();
    }
    ASSERT_TRUE(to_board.empty() && to_terminal.empty()) << "the negotiation never ends";
  }
  void connect() {
    terminal.open();
    settle(terminal.take_output(), board.opening());
  }
};

TEST(TelnetBoard, BothEndsAgreeAsABoardAndTerminalDo) {
  Wire w;
  w.connect();
  EXPECT_TRUE(w.terminal.local_enabled(kBinary));
  EXPECT_TRUE(w.terminal.remote_enabled(kBinary));
  EXPECT_TRUE(w.terminal.remote_enabled(kEcho));
  EXPECT_FALSE(w.terminal.local_enabled(kEcho));
  EXPECT_TRUE(w.terminal.remote_enabled(kSuppressGoAhead));
  EXPECT_EQ(w.board.summary(), "telnet: terminal type \"ANSI\", window 80x25, binary in on, binary out on, echo on");
  EXPECT_EQ(w.game_got, "");
  EXPECT_EQ(w.terminal_got, "");
}

TEST(TelnetBoard, EveryByteCrossesUnchangedBothWays) {
  Wire w;
  w.connect();
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Runs that escaping could spoil: 255 twice, CR before CR LF, and a CR with nothing behind it.
  all += "\xff\xff\r\r\n\r";
  w.settle("", w.board.to_terminal(all));
  EXPECT_EQ(w.terminal_got, all);
  w.terminal.send(all);
  w.settle(w.terminal.take_output(), "");
  EXPECT_EQ(w.game_got, all);
}

}  // namespace
}  // namespace dorvane
