// Key decoding: host byte sequences in, DOS keys out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host_keyboard.h"
#include "platform/host/key_decoder.h"
#include "platform/host/terminfo_keys.h"

namespace dorvane {
namespace {

// Builds the two-byte form of an extended key, a NUL and then the scan code. The NUL comes from
// the (count, char) constructor, since a string made from the literal "\0" would end at once and
// be empty. Codes above 127 still fit in the one byte: Ext(133) is 00 85 in hex.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Takes keys until take() gives an empty string, which means that no further key is decided at the
// time now. The time matters: fed at 0 and drained at 1000, the waits for an unfinished key have
// run out, while draining at the feeding time gives just the keys that their bytes settle.
std::vector<std::string> DecodeAll(KeyDecoder& decoder, long now) {
  std::vector<std::string> keys;
  for (std::string k; !(k = decoder.take(now)).empty();) keys.push_back(k);
  return keys;
}

// Some literals below are split, as "\x1b" "a", because a hex escape in C++ takes every hex digit
// that follows: "\x1ba" would be read as one number too large for a char. "\x1bq" needs no split,
// as q is no hex digit.
TEST(Keys, HostSequencesToDosKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    // The keys in the order they must come out. An empty list means that the bytes yield nothing
    // at all, as for the unfinished "\x1b[12"; the shorter "\x1b[" instead yields Esc and "[" as
    // two typed keys.
    std::vector<std::string> keys;
  } cases[] = {
      {"letter", "a", {"a"}},
      {"Enter", "\r", {"\r"}},
      {"DEL is Backspace", "\x7f", {"\b"}},
      {"^H is Backspace", "\b", {"\b"}},
      {"Ctrl-Z is a key", "\x1a", {"\x1a"}},
      {"F1 xterm", "\x1bOP", {Ext(59)}},
      {"F1 vt220", "\x1b[11~", {Ext(59)}},
      {"F1 Linux console", "\x1b[[A", {Ext(59)}},
      {"F5 Linux console", "\x1b[[E", {Ext(63)}},
      {"F4", "\x1bOS", {Ext(62)}},
      {"F5", "\x1b[15~", {Ext(63)}},
      {"F6", "\x1b[17~", {Ext(64)}},
      {"F9", "\x1b[20~", {Ext(67)}},
      {"F10", "\x1b[21~", {Ext(68)}},
      {"F11", "\x1b[23~", {Ext(133)}},
      {"F12", "\x1b[24~", {Ext(134)}},
      {"Up", "\x1b[A", {Ext(72)}},
      {"Up keypad mode", "\x1bOA", {Ext(72)}},
      {"Down", "\x1b[B", {Ext(80)}},
      {"Right", "\x1b[C", {Ext(77)}},
      {"Left", "\x1bOD", {Ext(75)}},
      {"Home", "\x1b[H", {Ext(71)}},
      {"Home tmux", "\x1b[1~", {Ext(71)}},
      {"End", "\x1b[F", {Ext(79)}},
      {"End screen", "\x1b[4~", {Ext(79)}},
      {"PgUp", "\x1b[5~", {Ext(73)}},
      {"PgDn", "\x1b[6~", {Ext(81)}},
      {"Ins", "\x1b[2~", {Ext(82)}},
      {"Del", "\x1b[3~", {Ext(83)}},
      {"Alt-Q", "\x1bq", {Ext(16)}},
      {"Alt-P", "\x1bp", {Ext(25)}},
      {"Alt-A",
       "\x1b"
       "a",
       {Ext(30)}},
      {"Alt-L", "\x1bl", {Ext(38)}},
      {"Alt-Z", "\x1bz", {Ext(44)}},
      {"Alt-M", "\x1bm", {Ext(50)}},
      {"Alt-X with Shift", "\x1bX", {Ext(45)}},
      {"Alt-C",
       "\x1b"
       "c",
       {Ext(46)}},
      {"Alt-1",
       "\x1b"
       "1",
       {Ext(120)}},
      {"Alt-0",
       "\x1b"
       "0",
       {Ext(129)}},
      {"Alt-O, not a sequence start", "\x1bO", {Ext(24)}},
      {"lone Esc", "\x1b", {"\x1b"}},
      {"Esc Esc", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"Esc then [", "\x1b[", {"\x1b", "["}},
      {"Esc then a key without Alt code", "\x1b.", {"\x1b", "."}},
      {"unknown sequence dropped whole", "\x1b[57;5~x", {"x"}},
      {"unfinished sequence dropped", "\x1b[12", {}},
      {"several keys in one read", "ab\x1b[Ac\r", {"a", "b", Ext(72), "c", "\r"}},
      {"typed UTF-8 to code page 437", "\xc3\xa9\xe2\x95\x94", {"\x82", "\xc9"}},
      {"character without a byte dropped",
       "\xe2\x82\xac"
       "a",
       {"a"}},
      {"broken UTF-8 dropped",
       "\xc3"
       "a\xff"
       "b",
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    // A new decoder for each row, so that bytes left by one case cannot join the next and turn a
    // failure into two.
    KeyDecoder decoder;
    decoder.feed(c.bytes, 0);
    EXPECT_EQ(DecodeAll(decoder, 1000), c.keys) << c.name;
    // Dropped bytes leave no trace in the key list, so this checks separately that they are gone
    // and do not linger to spoil the next key.
    EXPECT_TRUE(decoder.empty()) << c.name;
  }
}

// What tmux, xterm, VTE and the Linux console send for keys with
// modifiers, whether or not the terminal description names them.
TEST(Keys, ModifierFormsToPcScanCodes) {
  struct Case {
    const char* name;
    // The second parameter is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. In "\x1b[17;7~"
    // the 7 is 1+2+4, Ctrl with Alt, and Alt wins: F6 gives 109. The ten scan codes of F1 to F10
    // run on from 84 with Shift, 94 with Ctrl and 104 with Alt, so Ctrl-F5 is 94+4 = 98; F11 and
    // F12 have codes of their own from 135.
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"Shift-F1", "\x1b[1;2P", {Ext(84)}},
      {"Shift-F4", "\x1b[1;2S", {Ext(87)}},
      {"Shift-F5", "\x1b[15;2~", {Ext(88)}},
      {"Shift-F10", "\x1b[21;2~", {Ext(93)}},
      {"Ctrl-F1", "\x1b[1;5P", {Ext(94)}},
      {"Ctrl-F5", "\x1b[15;5~", {Ext(98)}},
      {"Ctrl-F10", "\x1b[21;5~", {Ext(103)}},
      {"Alt-F1", "\x1b[1;3P", {Ext(104)}},
      {"Alt-F10", "\x1b[21;3~", {Ext(113)}},
      {"Meta-F2 as Alt", "\x1b[1;9Q", {Ext(105)}},
      {"Ctrl-Shift-F3 as Ctrl", "\x1b[1;6R", {Ext(96)}},
      {"Ctrl-Alt-F6 as Alt", "\x1b[17;7~", {Ext(109)}},
      {"Shift-F11", "\x1b[23;2~", {Ext(135)}},
      {"Shift-F12", "\x1b[24;2~", {Ext(136)}},
      {"Ctrl-F11", "\x1b[23;5~", {Ext(137)}},
      {"Ctrl-F12", "\x1b[24;5~", {Ext(138)}},
      {"Alt-F11", "\x1b[23;3~", {Ext(139)}},
      {"Alt-F12", "\x1b[24;3~", {Ext(140)}},
      {"Ctrl-Left", "\x1b[1;5D", {Ext(115)}},
      {"Ctrl-Right", "\x1b[1;5C", {Ext(116)}},
      {"Ctrl-End", "\x1b[1;5F", {Ext(117)}},
      {"Ctrl-End vt220", "\x1b[4;5~", {Ext(117)}},
      {"Ctrl-PgDn", "\x1b[6;5~", {Ext(118)}},
      {"Ctrl-Home", "\x1b[1;5H", {Ext(119)}},
      {"Ctrl-Home vt220", "\x1b[1;5~", {Ext(119)}},
      {"Ctrl-PgUp", "\x1b[5;5~", {Ext(132)}},
      {"Ctrl-Up", "\x1b[1;5A", {Ext(141)}},
      {"Ctrl-Down", "\x1b[1;5B", {Ext(145)}},
      {"Ctrl-Ins", "\x1b[2;5~", {Ext(146)}},
      {"Ctrl-Del", "\x1b[3;5~", {Ext(147)}},
      {"Alt-Home", "\x1b[1;3H", {Ext(151)}},
      {"Alt-Up", "\x1b[1;3A", {Ext(152)}},
      {"Alt-PgUp", "\x1b[5;3~", {Ext(153)}},
      {"Alt-Left", "\x1b[1;3D", {Ext(155)}},
      {"Alt-Right", "\x1b[1;3C", {Ext(157)}},
      {"Alt-End", "\x1b[1;3F", {Ext(159)}},
      {"Alt-Down", "\x1b[1;3B", {Ext(160)}},
      {"Alt-PgDn", "\x1b[6;3~", {Ext(161)}},
      {"Alt-Ins", "\x1b[2;3~", {Ext(162)}},
      {"Alt-Del", "\x1b[3;3~", {Ext(163)}},
      {"Shift-Left is Left", "\x1b[1;2D", {Ext(75)}},
      {"Shift-PgDn is PgDn", "\x1b[6;2~", {Ext(81)}},
      {"Shift-Tab", "\x1b[Z", {Ext(15)}},
      {"old xterm Ctrl-F1", "\x1bO5P", {Ext(94)}},
      {"old xterm Shift-F4", "\x1bO2S", {Ext(87)}},
      {"modifier without a key dropped", "\x1b[1;5Xa", {"a"}},
      {"F-key number without a key dropped", "\x1b[16;5~a", {"a"}},
      {"modifier out of range dropped", "\x1b[1;99Pa", {"a"}},
      {"three parameters dropped", "\x1b[1;5;5Pa", {"a"}},
      {"letter key with a number other than 1 dropped", "\x1b[2;5Aa", {"a"}},
      {"no modifier dropped", "\x1b[1;Pa", {"a"}},
      {"keys side by side", "\x1b[1;2Px\x1b[1;5D", {Ext(84), "x", Ext(115)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.bytes, 0);
    EXPECT_EQ(DecodeAll(decoder, 1000), c.keys) << c.name;
    EXPECT_TRUE(decoder.empty()) << c.name;
  }
  // Split across reads, a modified key waits for its end like any other.
  KeyDecoder decoder;
  decoder.feed("\x1b[15;", 0);
  // One millisecond after the first half nothing may be given out: handing over an Esc here would
  // leave "5~" to arrive as typed text.
  EXPECT_EQ(decoder.take(1), "");
  decoder.feed("5~", 2);
  EXPECT_EQ(decoder.take(2), Ext(98));
}

// The string capabilities of a terminal description as `infocmp -1x`
// prints them (tests/fixtures/terminfo/), with their escapes undone.
std::map<std::string, std::string> InfocmpStrings(const std::string& term) {
  // A file that cannot be opened is not reported here; the first getline fails and the map comes
  // back empty. The caller has to check for a capability it knows must be there.
  std::ifstream in(std::string(DORVANE_SOURCE_DIR) + "/tests/fixtures/terminfo/" + term);
  std::map<std::string, std::string> caps;
  for (std::string line; std::getline(in, line);) {
    // Capabilities stand on lines indented by a tab, so the comment and the line of terminal
    // names, which start at the margin, are passed over.
    if (line.empty() || line[0] != '\t') continue;
    const size_t eq = line.find('=');
    // Flags and numeric capabilities have no "=", and only strings can be key sequences.
    if (eq == std::string::npos) continue;
    std::string value;
    for (size_t i = eq + 1; i < line.size(); ++i) {
      const char c = line[i];
      // A bare comma ends the value. An escaped one never gets here, because the backslash branch
      // below consumes the character after it.
      if (c == ',') break;
      if (c == '^' && i + 1 < line.size()) {
        value += static_cast<char>(line[++i] & 0x1f);
      } else if (c == '\\' && i + 1 < line.size()) {
        const char e = line[++i];
        if (e == 'E' || e == 'e')
          value += '\x1b';
        else if (e >= '0' && e <= '7') {
          // An octal escape is gathered digit by digit: \177 goes 1, then 1*8+7 = 15, then 15*8+7
          // = 127. The loop looks one character ahead, so that the for loop's own ++i then moves
          // to the first character after the digits.
          int n = e - '0';
          while (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '7') n = n * 8 + (line[++i] - '0');
          value += static_cast<char>(n);
        } else
          value += e;  // \\ \, \^ \: as themselves
      } else {
        value += c;
      }
    }
    // The name lies between the tab and the "=": for "\tkf1=" eq is 4, and three characters from
    // position 1 are "kf1".
    caps[line.substr(1, eq - 1)] = value;
  }
  return caps;
}

// Each terminal's own key sequences, loaded as from terminfo, decode to the
// PC key that the capability names; no function key is lost.
TEST(Keys, TerminfoKeysOfCommonTerminals) {
  struct Case {
    const char* term;
    // The function key names go past the twelve real keys by counting on with modifiers. For xterm
    // kf13 is Shift-F1, kf25 Ctrl-F1, kf37 Ctrl-Shift-F1 and kf49 Alt-F1, which is why kf25 and
    // kf37 both expect 94: a PC has no separate code for Ctrl with Shift.
    const char* capability;
    int scan;
  } cases[] = {
      {"xterm-256color", "kf1", 59},
      {"xterm-256color", "kf10", 68},
      {"xterm-256color", "kf11", 133},
      {"xterm-256color", "kf12", 134},
      {"xterm-256color", "kf13", 84},
      {"xterm-256color", "kf22", 93},
      {"xterm-256color", "kf23", 135},
      {"xterm-256color", "kf24", 136},
      {"xterm-256color", "kf25", 94},
      {"xterm-256color", "kf34", 103},
      {"xterm-256color", "kf35", 137},
      {"xterm-256color", "kf36", 138},
      {"xterm-256color", "kf37", 94},
      {"xterm-256color", "kf49", 104},
      {"xterm-256color", "kf58", 113},
      {"xterm-256color", "kf59", 139},
      {"xterm-256color", "kf60", 140},
      {"xterm-256color", "kf63", 106},
      {"xterm-256color", "khome", 71},
      {"xterm-256color", "kend", 79},
      {"xterm-256color", "kdch1", 83},
      {"xterm-256color", "kLFT5", 115},
      {"xterm-256color", "kRIT5", 116},
      {"xterm-256color", "kEND5", 117},
      {"xterm-256color", "kNXT5", 118},
      {"xterm-256color", "kHOM5", 119},
      {"xterm-256color", "kPRV5", 132},
      {"xterm-256color", "kUP5", 141},
      {"xterm-256color", "kDN3", 160},
      {"xterm-256color", "kLFT", 75},
      {"xterm-256color", "kri", 72},
      {"xterm-256color", "kcbt", 15},
      {"tmux-256color", "kf1", 59},
      {"tmux-256color", "kf13", 84},
      {"tmux-256color", "kf29", 98},
      {"tmux-256color", "kf58", 113},
      {"tmux-256color", "khome", 71},
      {"tmux-256color", "kend", 79},
      {"tmux-256color", "kLFT5", 115},
      {"tmux-256color", "kPRV5", 132},
      {"tmux-256color", "kIC3", 162},
      {"screen", "kf1", 59},
      {"screen", "kf5", 63},
      {"screen", "kf10", 68},
      {"screen", "kf12", 134},
      {"screen", "khome", 71},
      {"screen", "kend", 79},
      {"screen", "kcbt", 15},
      {"linux", "kf1", 59},
      {"linux", "kf5", 63},
      {"linux", "kf11", 133},
      {"linux", "kf13", 84},
      {"linux", "kf20", 91},
      {"linux", "kcbt", 15},
      {"linux", "kcub1", 75},
      {"linux", "khome", 71},
  };
  std::map<std::string, std::map<std::string, std::string>> terms;
  // Many rows name the same terminal; emplace keeps the entry already there, so terms ends with
  // one map for each terminal.
  for (const Case& c : cases) terms.emplace(c.term, InfocmpStrings(c.term));
  for (auto& [term, caps] : terms) {
    // An unread fixture would make the at() calls below throw, and would let the sweep over the kf
    // names pass with nothing checked. Stopping here names the terminal instead.
    ASSERT_TRUE(caps.count("kf1")) << "fixture of " << term << " not read";
  }
  // Gives a decoder loaded with one terminal's sequences. The lookup answers a capability that the
  // terminal lacks with an empty string, so AddTerminfoKeys can ask for any name without knowing
  // what the fixture holds.
  auto decoder_for = [&](const std::string& term) {
    KeyDecoder decoder;
    const auto& caps = terms.at(term);
    AddTerminfoKeys(decoder, [&caps](const char* name) {
      auto it = caps.find(name);
      return it == caps.end() ? std::string() : it->second;
    });
    return decoder;
  };
  for (const Case& c : cases) {
    // at() throws if the fixture lacks the capability, so a misspelt row fails instead of feeding
    // an empty sequence.
    const std::string& sequence = terms.at(c.term).at(c.capability);
    KeyDecoder decoder = decoder_for(c.term);
    decoder.feed(sequence, 0);
    EXPECT_EQ(DecodeAll(decoder, 1000), std::vector<std::string>{Ext(c.scan)}) << c.term << " " << c.capability;
  }
  // The table above samples some keys; this sweep takes every kf capability in the fixtures. It
  // checks the form only, one key of two bytes led by NUL, and not which scan code it is.
  for (auto& [term, caps] : terms) {
    for (const auto& [name, sequence] : caps) {
      if (name.rfind("kf", 0) != 0) continue;
      KeyDecoder decoder = decoder_for(term);
      decoder.feed(sequence, 0);
      const std::vector<std::string> keys = DecodeAll(decoder, 1000);
      EXPECT_TRUE(keys.size() == 1 && keys[0].size() == 2 && keys[0][0] == '\0') << term << " " << name << " lost";
    }
  }
}

TEST(Keys, EscWaitsBrieflyForTheRestOfAKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b", 100);
  EXPECT_FALSE(decoder.ready(110));
  EXPECT_EQ(decoder.take(110), "");
  // The wait counts from the arrival of the Esc at 100, not from the moment of asking, so at 110
  // ten milliseconds of it are used up.
  EXPECT_EQ(decoder.timeout_ms(110), KeyDecoder::kEscDelayMs - 10);
  decoder.feed("[", 112);
  decoder.feed("A", 118);  // a sequence split across reads
  // The Esc must come out as part of Up. Had it been released at 110, "[" and "A" would now follow
  // as letters.
  EXPECT_EQ(decoder.take(118), Ext(72));

  decoder.feed("\x1b", 200);
  EXPECT_EQ(decoder.take_decided(), "");  // only the delay decides a lone Esc
  // The last moment counts as over: exactly kEscDelayMs after the Esc it is ready, so a caller
  // that sleeps for just timeout_ms() need not sleep again.
  EXPECT_TRUE(decoder.ready(200 + KeyDecoder::kEscDelayMs));
  EXPECT_EQ(decoder.take(200 + KeyDecoder::kEscDelayMs), "\x1b");
  // With nothing pending the timeout is -1, the value poll() takes for waiting without a limit.
  EXPECT_EQ(decoder.timeout_ms(300), -1);

  // A begun sequence split by a slow link gets longer than a lone Esc.
  decoder.feed("\x1b[2", 400);
  // Five milliseconds beyond the lone Esc's delay the sequence is still held. If it were given up
  // here, the "~" fed next would appear as a typed character.
  EXPECT_EQ(decoder.take(400 + KeyDecoder::kEscDelayMs + 5), "");
  decoder.feed("~", 400 + KeyDecoder::kEscDelayMs + 10);
  EXPECT_EQ(decoder.take(400 + KeyDecoder::kEscDelayMs + 10), Ext(82));

  // Keys whose bytes decide them need no time.
  decoder.feed("q\x1b[2~", 500);
  EXPECT_EQ(decoder.take_decided(), "q");
  EXPECT_EQ(decoder.take_decided(), Ext(82));
  // Empty because all bytes are used up, unlike the empty answer above, where an Esc was still
  // pending.
  EXPECT_EQ(decoder.take_decided(), "");
}

TEST(Keys, TerminfoSequencesAdd) {
  KeyDecoder decoder;
  decoder.add("\x1b[99~", Ext(63));
  decoder.add("\x7f", "\b");  // single bytes need no table
  decoder.feed("\x1b[99~", 0);
  // Drained at the same time as it was fed, so the added sequence is recognised by its bytes
  // alone, with no delay.
  EXPECT_EQ(DecodeAll(decoder, 0), std::vector<std::string>{Ext(63)});
}

// The real keyboard over a pipe: keys decoded, end of input closes it.
TEST(Keys, HostKeyboardReadsAndCloses) {
  // Index 0 of each pipe is the keyboard's reading end, index 1 the end the test writes to.
  // O_NONBLOCK keeps a read of an empty pipe from hanging the test.
  int keys[2], wake[2];
  ASSERT_EQ(pipe2(keys, O_NONBLOCK), 0);
  ASSERT_EQ(pipe2(wake, O_NONBLOCK), 0);
  {
    HostKeyboard keyboard(keys[0], wake[0]);
    EXPECT_EQ(keyboard.poll_key(), "");
    // The one descriptor from fd() becomes readable for typed bytes and for a wake alike. The
    // polls use a timeout of 0, so they ask about the state and never sleep.
    pollfd p{keyboard.fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);

    ASSERT_EQ(write(wake[1], "w", 1), 1);  // a resize wakes the wait
    EXPECT_EQ(poll(&p, 1, 0), 1);
    // A wake brings no key, but this call must also use up its byte; otherwise the next poll would
    // report it again and a waiting loop would spin.
    EXPECT_EQ(keyboard.poll_key(), "");
    EXPECT_EQ(poll(&p, 1, 0), 0);

    // Five bytes in one write: x, the three of F2, and an Esc with nothing behind it.
    ASSERT_EQ(write(keys[1], "x\x1bOQ\x1b", 5), 5);
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_EQ(keyboard.poll_key(), "x");
    EXPECT_EQ(keyboard.poll_key(), Ext(60));
    std::string esc = keyboard.poll_key();
    if (esc.empty()) {  // the Esc waits a moment for the rest of a key (unless this machine was slower)
      EXPECT_GE(keyboard.decode_timeout_ms(), 0);
      usleep((KeyDecoder::kEscDelayMs + 5) * 1000);
      EXPECT_TRUE(keyboard.ready());
      esc = keyboard.poll_key();
    }
    EXPECT_EQ(esc, "\x1b");
    EXPECT_EQ(keyboard.decode_timeout_ms(), -1);

    close(keys[1]);
    // The end of input is learnt by reading, so closed() stays false until poll_key() has met it.
    EXPECT_FALSE(keyboard.closed());
    EXPECT_EQ(keyboard.poll_key(), "");
    EXPECT_TRUE(keyboard.closed());
    EXPECT_EQ(poll(&p, 1, 0), 0);  // the dead input no longer wakes the wait
  }
  close(keys[0]);
  close(wake[0]);
  close(wake[1]);
}

// A paste of 1 MiB and more, read from a file in the keyboard's own pieces:
// every key in order, the sequences and UTF-8 characters cut by a read's end
// among them, and the Alt-X typed after it handed out long before the paste
// is through.
TEST(Keys, HostKeyboardTakesALongPasteWholeWithAltXAheadOfIt) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; bytes.size() < 1024 * 1024; ++i) {
    const std::string number = "line " + std::to_string(i) + " ";
    bytes += number + "\xc3\xa9\x1b[D\x7f\x1bOP\r";  // é, left arrow, DEL, F1, Enter
    for (char c : number) expected.emplace_back(1, c);
    for (const std::string& key : {std::string("\x82"), Ext(75), std::string("\b"), Ext(59), std::string("\r")})
      expected.push_back(key);
  }
  bytes += "\x1bx";  // Alt-X
  char path[] = "/tmp/dorvane-paste-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The name goes at once while the open descriptor keeps the data, so no file is left behind even
  // when an assertion below ends the test early.
  unlink(path);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Writing left the file position at the end, where the keyboard would find the end of input
  // straight away.
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);

  std::vector<std::string> keys;
  // Counts the other keys that came before Alt-X. It stays 0 if Alt-X never comes, which the check
  // for more than 0 below also catches.
  size_t alt_x_at = 0;
  {
    HostKeyboard keyboard(fd, -1);
    // An empty key alone does not end the loop, since it may only mean that nothing is decided
    // yet; the keyboard must be closed as well.
    for (std::string key; !(key = keyboard.poll_key()).empty() || !keyboard.closed();) {
      if (key == Ext(45))
        alt_x_at = keys.size();
      else if (!key.empty())
        keys.push_back(key);
    }
    EXPECT_EQ(keyboard.poll_key(), "");
  }
  close(fd);
  EXPECT_GT(alt_x_at, 0u);
  EXPECT_LT(alt_x_at, expected.size() / 4) << "Alt-X waited behind the paste";
  ASSERT_EQ(keys.size(), expected.size());
  // Compared as one truth value, because EXPECT_EQ could print from lists of hundreds of thousands
  // of keys.
  EXPECT_TRUE(keys == expected) << "keys changed or out of order";
}

}  // namespace
}  // namespace dorvane
