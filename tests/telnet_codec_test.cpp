/*
 * Checks the telnet pieces without a socket: reading a board's address, the codec's answers and
 * decoded data, and the pacer that doles out bytes at a line's speed. Codec tests push raw bytes
 * through receive, which appends the data to a string, and then collect the reply with
 * take_output, which empties the queue. Most start from a Terminal, whose opening is already
 * drained, so only answers to the test's own input are compared. The pacer gets its times as
 * arguments, so nothing here has to sleep.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/links/telnet_address.h"
#include "platform/links/telnet_codec.h"
#include "platform/links/telnet_pacing.h"

namespace dorvane {
namespace {

using namespace telnet_command;
using namespace telnet_option;

constexpr int kNop = 241;

// Appending one char at a time keeps zero bytes, which a string built from a plain literal would
// stop at; 255 becomes the byte 0xff whether char is signed or not.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The terminal's codec with its opening already sent.
struct Terminal {
  TelnetCodec codec{TerminalProfile()};
  // The opening leaves its requests outstanding in the codec, so a later DO or WILL for one of
  // them counts as the board's reply and needs no answer.
  Terminal() {
    codec.open();
    codec.take_output();
  }
  // The board's bytes in; what the terminal sends back.
  std::string answer(std::string_view board, std::string* data = nullptr) {
    // With no data target the decoded text is dropped, so a test that must notice stray text has
    // to pass its own string.
    std::string ignored;
    codec.receive(board, data ? *data : ignored);
    return codec.take_output();
  }
};

TEST(TelnetAddress, PortTexts) {
  struct Case {
    std::string text;
    bool board;
    std::string host, port;
    bool numeric;
  };
  const Case cases[] = {
      {"bbs.example.org:23", true, "bbs.example.org", "23", false},
      {"127.0.0.1:2323", true, "127.0.0.1", "2323", false},
      {"[::1]:23", true, "::1", "23", true},
      {"[fe80::1%lo]:2323", true, "fe80::1%lo", "2323", true},
      {"telnet://bbs.example.org", true, "bbs.example.org", "23", false},
      {"TELNET://bbs:0023/", true, "bbs", "23", false},
      {"telnet://[::1]", true, "::1", "23", true},
      {"1", false, "", "", false},             // COM1
      {"/dev/ttyUSB0", false, "", "", false},  // a device path
      {"/dev/a:5", false, "", "", false},
      {"bbs.example.org", false, "", "", false},  // no port: could be a file name
      {"bbs:0", false, "", "", false},
      {"bbs:65536", false, "", "", false},
      {"bbs:23x", false, "", "", false},
      {"bbs:", false, "", "", false},
      {":23", false, "", "", false},
      {"[::1]", false, "", "", false},
      {"[]:23", false, "", "", false},
      {"[::1:23", false, "", "", false},
      {"b b:23", false, "", "", false},
      {"telnet://", false, "", "", false},
  };
  for (const Case& c : cases) {
    std::optional<TelnetAddress> a = ParseTelnetAddress(c.text);
    ASSERT_EQ(a.has_value(), c.board) << c.text;
    if (!a) continue;
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
    EXPECT_EQ(a->numeric, c.numeric) << c.text;
  }
}

TEST(TelnetCodec, OpeningAsksForBinaryBothWaysGoAheadEchoWindowAndType) {
  TelnetCodec codec(TerminalProfile());
  codec.open();
  EXPECT_EQ(codec.take_output(), Bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead, kIac,
                                        kDo, kEcho, kIac, kWill, kWindowSize, kIac, kWill, kTerminalType}));
  // The bytes are handed over once; a second call with no new input finds nothing.
  EXPECT_EQ(codec.take_output(), "");
}

TEST(TelnetCodec, NegotiationBytesInBytesOut) {
  // Width and height take two bytes each, high byte first: 0, 80 is 80 columns and 0, 25 is 25
  // rows.
  const std::string naws = Bytes({kIac, kSb, kWindowSize, 0, 80, 0, 25, kIac, kSe});
  // The 0 after the option marks an answer (IS); the board's request carries a 1 (SEND) in the
  // same place.
  const std::string ansi = Bytes({kIac, kSb, kTerminalType, 0}) + "ANSI" + Bytes({kIac, kSe});
  struct Case {
    const char* what;
    std::string in, out;
  };
  // An answer goes out only when the board's command changes something we had not already asked
  // for or offered. DO SUPPRESS-GO-AHEAD is news, as the opening only asked the board to do it, so
  // it gets one WILL, and its repeat gets none. WILL ECHO confirms our request in silence, but a
  // WONT after it switches the option off again and is acknowledged with DONT.
  const Case cases[] = {
      {"board takes our binary", Bytes({kIac, kDo, kBinary}), ""},
      {"board sends binary", Bytes({kIac, kWill, kBinary}), ""},
      {"board echoes", Bytes({kIac, kWill, kEcho}), ""},
      {"board suppresses go-ahead", Bytes({kIac, kWill, kSuppressGoAhead}), ""},
      {"we suppress go-ahead when asked", Bytes({kIac, kDo, kSuppressGoAhead}), Bytes({kIac, kWill, kSuppressGoAhead})},
      {"we never echo", Bytes({kIac, kDo, kEcho}), Bytes({kIac, kWont, kEcho})},
      {"window size once agreed", Bytes({kIac, kDo, kWindowSize}), naws},
      {"terminal type asked", Bytes({kIac, kDo, kTerminalType, kIac, kSb, kTerminalType, 1, kIac, kSe}), ansi},
      {"asked twice, answered twice",
       Bytes(
           {kIac, kDo, kTerminalType, kIac, kSb, kTerminalType, 1, kIac, kSe, kIac, kSb, kTerminalType, 1, kIac, kSe}),
       ansi + ansi},
      {"type asked before we agreed", Bytes({kIac, kSb, kTerminalType, 1, kIac, kSe}), ""},
      {"board refuses binary", Bytes({kIac, kDont, kBinary, kIac, kWont, kBinary}), ""},
      {"a request repeated gets no second answer", Bytes({kIac, kDo, kSuppressGoAhead, kIac, kDo, kSuppressGoAhead}),
       Bytes({kIac, kWill, kSuppressGoAhead})},
      {"board withdraws echo", Bytes({kIac, kWill, kEcho, kIac, kWont, kEcho}), Bytes({kIac, kDont, kEcho})},
      {"board sends window size to us", Bytes({kIac, kWill, kWindowSize}), Bytes({kIac, kDont, kWindowSize})},
  };
  for (const Case& c : cases) {
    // Option state lasts as long as the codec, so each case needs a new one; an option agreed in
    // one case would alter the answers in the next.
    Terminal t;
    EXPECT_EQ(t.answer(c.in), c.out) << c.what;
  }
  Terminal split;  // a command cut by a read's end
  // The unfinished command is held inside the codec with no reply, so the same codec has to see
  // the option byte in the next read.
  EXPECT_EQ(split.answer(Bytes({kIac, kDo})), "");
  EXPECT_EQ(split.answer(Bytes({kWindowSize})), naws);
}

// A board's login learns the line speed from the command line, not a
// default; a terminal given no speed refuses the option (below).
TEST(TelnetCodec, TerminalSpeedIsTheLineSpeedBothWays) {
  const std::string send = Bytes({kIac, kSb, kTerminalSpeed, 1, kIac, kSe});
  // The two figures are the speeds for sending and receiving, both taken from the one number given
  // to the profile.
  const std::string is = Bytes({kIac, kSb, kTerminalSpeed, 0}) + "57600,57600" + Bytes({kIac, kSe});
  struct Case {
    const char* what;
    std::string in, out;
  };
  // The speed is not part of the opening, so the board's DO draws a WILL before the figures
  // follow. In the malformed request a second 1 trails the SEND: the option is still agreed, but
  // no speed is sent.
  const Case cases[] = {
      {"asked once agreed", Bytes({kIac, kDo, kTerminalSpeed}) + send, Bytes({kIac, kWill, kTerminalSpeed}) + is},
      {"asked before we agreed", send, ""},
      {"a malformed request", Bytes({kIac, kDo, kTerminalSpeed, kIac, kSb, kTerminalSpeed, 1, 1, kIac, kSe}),
       Bytes({kIac, kWill, kTerminalSpeed})},
      {"the board offers its own", Bytes({kIac, kWill, kTerminalSpeed}), Bytes({kIac, kDont, kTerminalSpeed})},
  };
  for (const Case& c : cases) {
    // A Terminal will not do here, because it builds its profile without a speed.
    TelnetCodec codec(TerminalProfile(57600));
    codec.open();
    codec.take_output();
    std::string data;
    codec.receive(c.in, data);
    EXPECT_EQ(codec.take_output(), c.out) << c.what;
    EXPECT_EQ(data, "") << c.what;
  }
}

TEST(TelnetCodec, EveryOtherOptionIsRefused) {
  // The range takes in 255, which has the value of IAC but is a plain option number after DO or
  // WILL, and goes back undoubled.
  for (int option = 0; option < 256; ++option) {
    if (option == kBinary || option == kSuppressGoAhead || option == kEcho || option == kWindowSize ||
        option == kTerminalType)
      continue;
    Terminal t;
    // Both requests go to the same codec: our side and the board's are tracked apart, so refusing
    // DO must not silence the refusal of WILL.
    EXPECT_EQ(t.answer(Bytes({kIac, kDo, option})), Bytes({kIac, kWont, option})) << option;
    EXPECT_EQ(t.answer(Bytes({kIac, kWill, option})), Bytes({kIac, kDont, option})) << option;
    EXPECT_FALSE(t.codec.local_enabled(option));
    EXPECT_FALSE(t.codec.remote_enabled(option));
  }
}

// A subnegotiation disappears whole, wherever the reads cut it. In the cut-up case 77, 1, 2, the
// doubled IAC and 3 all belong to it; the doubled IAC does not end it, and text resumes with y
// only after IAC SE.
TEST(TelnetCodec, ChunksHoldOnlyDataBytes) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::string data;
  };
  // The literals break after \xff because b is a hex digit and would otherwise be read as part of
  // the escape.
  const Case cases[] = {
      {"a doubled IAC is one 255",
       {"a\xff\xff"
        "b"},
       "a\xff"
       "b"},
      {"a doubled IAC cut by the read's end",
       {"a\xff",
        "\xff"
        "b"},
       "a\xff"
       "b"},
      {"commands inside text", {"ab" + Bytes({kIac, 241}) + "cd" + Bytes({kIac, 249}) + "e"}, "abcde"},
      {"negotiation inside text", {"ab" + Bytes({kIac, kWill, kEcho}) + "cd"}, "abcd"},
      {"a subnegotiation cut up",
       {"x" + Bytes({kIac, kSb, 77, 1}), Bytes({2, kIac, kIac, 3}), Bytes({kIac, kSe}) + "y"},
       "xy"},
      // COMPRESS2 (86) was never agreed: libtelnet must not inflate what follows.
      {"an unasked COMPRESS2 and the text behind it", {"x" + Bytes({kIac, kSb, 86, kIac, kSe}) + "after"}, "xafter"},
      {"the same cut up", {"x" + Bytes({kIac, kSb}), Bytes({86, kIac}), Bytes({kSe}) + "after"}, "xafter"},
      {"COMPRESS2 begun by a stray command inside another subnegotiation",
       {Bytes({kIac, kSb, 36, 1, kIac, kSb, 86, kIac, kSe}) + "after" + Bytes({kIac, kNop}) + "!"},
       "after!"},
      {"every other byte value passes",
       {std::string("\0\x01\x1a\x7f\x80\xfe", 6)},
       std::string("\0\x01\x1a\x7f\x80\xfe", 6)},
  };
  for (const Case& c : cases) {
    // One codec takes all reads of a case, since a half-finished command or IAC has to carry over
    // from one read to the next.
    Terminal t;
    std::string data;
    for (const std::string& r : c.reads) t.answer(r, &data);
    EXPECT_EQ(data, c.data) << c.what;
  }
}

TEST(TelnetCodec, IacIsDoubledOnTheWayOut) {
  Terminal t;
  // Doubling still applies once BINARY is agreed: each 255 becomes two, so the closing pair leaves
  // as four.
  t.answer(Bytes({kIac, kDo, kBinary}));
  t.codec.send(
      "a\xff"
      "b\xff\xff");
  EXPECT_EQ(t.codec.take_output(),
            "a\xff\xff"
            "b\xff\xff\xff\xff");
}

TEST(TelnetCodec, CarriageReturnRules) {
  // Out: without our BINARY a lone CR is CR NUL, CR LF stays; with it CR is CR.
  struct Out {
    std::string data, plain, binary;
  };
  // Each CR is judged by the byte behind it, so two in a row become CR NUL CR NUL. Texts holding a
  // NUL are given with their length, as the literal would otherwise be cut there.
  const Out outs[] = {
      {"100\r", std::string("100\r\0", 5), "100\r"},
      {"\r\r", std::string("\r\0\r\0", 4), "\r\r"},
      {"a\r\nb", "a\r\nb", "a\r\nb"},
      {"\n", "\n", "\n"},
  };
  for (const Out& o : outs) {
    Terminal plain, binary;
    // DO confirms the BINARY we offered and so governs only what we send; the receiving half below
    // needs the board's WILL instead.
    binary.answer(Bytes({kIac, kDo, kBinary}));
    plain.codec.send(o.data);
    binary.codec.send(o.data);
    EXPECT_EQ(plain.codec.take_output(), o.plain) << testing::PrintToString(o.data);
    EXPECT_EQ(binary.codec.take_output(), o.binary) << testing::PrintToString(o.data);
  }
  // In: without the board's BINARY, CR NUL is CR, even cut by a read's end.
  struct In {
    std::vector<std::string> reads;
    std::string plain, binary;
  };
  // When a read ends in CR, the codec must remember it to drop a NUL that opens the next read.
  // Under BINARY that same NUL is data and stays.
  const In ins[] = {
      {{std::string("a\r\0b", 4)}, "a\rb", std::string("a\r\0b", 4)},
      {{"a\r", std::string("\0b", 2)}, "a\rb", std::string("a\r\0b", 4)},
      {{"a\r\nb"}, "a\r\nb", "a\r\nb"},
      {{std::string("a\0b", 3)}, std::string("a\0b", 3), std::string("a\0b", 3)},  // a NUL not after CR stays
  };
  for (const In& i : ins) {
    Terminal plain, binary;
    binary.answer(Bytes({kIac, kWill, kBinary}));
    std::string plain_data, binary_data;
    for (const std::string& r : i.reads) {
      plain.answer(r, &plain_data);
      binary.answer(r, &binary_data);
    }
    EXPECT_EQ(plain_data, i.plain) << testing::PrintToString(i.reads);
    EXPECT_EQ(binary_data, i.binary) << testing::PrintToString(i.reads);
  }
}

// due takes the number of bytes held and the time, and returns how many may go now. The caller is
// expected to release them, which is why the held count falls 10, 9, 8, 5 along the calls.
TEST(LinePacer, LetsTextThroughAtTenBitsAByte) {
  using namespace std::chrono;
  LinePacer pacer(2400);  // 240 bytes a second: one each 4166666 ns
  const LinePacer::Clock::time_point t0{seconds(100)};
  EXPECT_EQ(pacer.due(10, t0), 1u);  // the first at once
  EXPECT_EQ(pacer.due(9, t0 + nanoseconds(4166665)), 0u);
  EXPECT_EQ(pacer.due(9, t0 + nanoseconds(4166666)), 1u);
  EXPECT_EQ(pacer.due(8, t0 + milliseconds(20)), 3u);  // due at 8.3, 12.5 and 16.7 ms
  // Five bytes have gone, in slots 0 to 4, so the sixth is due five steps after the start, at
  // 20.83 ms.
  EXPECT_EQ(pacer.next_due(), t0 + nanoseconds(5 * 4166666));
  // By one second some 235 further slots have passed, yet only the five held bytes can go.
  EXPECT_EQ(pacer.due(5, t0 + seconds(1)), 5u);  // never more than is held
  // A pause with nothing held earns nothing: the next burst starts over.
  EXPECT_EQ(pacer.due(0, t0 + seconds(5)), 0u);
  // Five seconds of credit would have let all 100 go at once; instead one goes and the next waits
  // its full 4.17 ms.
  EXPECT_EQ(pacer.due(100, t0 + seconds(10)), 1u);
  EXPECT_EQ(pacer.due(99, t0 + seconds(10) + milliseconds(1)), 0u);
  // Caught up while more keeps coming: the pace goes on, no burst.
  LinePacer steady(2400);
  EXPECT_EQ(steady.due(1, t0), 1u);
  EXPECT_EQ(steady.due(1, t0 + milliseconds(1)), 0u);
  EXPECT_EQ(steady.due(1, t0 + milliseconds(5)), 1u);
}

}  // namespace
}  // namespace dorvane
