// Key decoding: host byte sequences in, DOS keys out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/host_keyboard.h"
#include "platform/host/key_decoder.h"

namespace dorvane {
namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::vector<std::string> DecodeAll(KeyDecoder& decoder, long now) {
  std::vector<std::string> keys;
  for (std::string k; !(k = decoder.take(now)).empty();) keys.push_back(k);
  return keys;
}

TEST(Keys, HostSequencesToDosKeys) {
  struct Case {
    const char* name;
    std::string bytes;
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
      {"unknown sequence dropped whole", "\x1b[1;5Ax", {"x"}},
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
    KeyDecoder decoder;
    decoder.feed(c.bytes, 0);
    EXPECT_EQ(DecodeAll(decoder, 1000), c.keys) << c.name;
    EXPECT_TRUE(decoder.empty()) << c.name;
  }
}

TEST(Keys, EscWaitsBrieflyForTheRestOfAKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b", 100);
  EXPECT_FALSE(decoder.ready(110));
  EXPECT_EQ(decoder.take(110), "");
  EXPECT_EQ(decoder.timeout_ms(110), KeyDecoder::kEscDelayMs - 10);
  decoder.feed("[", 112);
  decoder.feed("A", 118);  // a sequence split across reads
  EXPECT_EQ(decoder.take(118), Ext(72));

  decoder.feed("\x1b", 200);
  EXPECT_TRUE(decoder.ready(200 + KeyDecoder::kEscDelayMs));
  EXPECT_EQ(decoder.take(200 + KeyDecoder::kEscDelayMs), "\x1b");
  EXPECT_EQ(decoder.timeout_ms(300), -1);

  // A begun sequence split by a slow link gets longer than a lone Esc.
  decoder.feed("\x1b[2", 400);
  EXPECT_EQ(decoder.take(400 + KeyDecoder::kEscDelayMs + 5), "");
  decoder.feed("~", 400 + KeyDecoder::kEscDelayMs + 10);
  EXPECT_EQ(decoder.take(400 + KeyDecoder::kEscDelayMs + 10), Ext(82));
}

TEST(Keys, TerminfoSequencesAdd) {
  KeyDecoder decoder;
  decoder.add("\x1b[99~", Ext(63));
  decoder.add("\x7f", "\b");  // single bytes need no table
  decoder.feed("\x1b[99~", 0);
  EXPECT_EQ(DecodeAll(decoder, 0), std::vector<std::string>{Ext(63)});
}

// The real keyboard over a pipe: keys decoded, end of input closes it.
TEST(Keys, HostKeyboardReadsAndCloses) {
  int keys[2], wake[2];
  ASSERT_EQ(pipe2(keys, O_NONBLOCK), 0);
  ASSERT_EQ(pipe2(wake, O_NONBLOCK), 0);
  {
    HostKeyboard keyboard(keys[0], wake[0]);
    EXPECT_EQ(keyboard.poll_key(), "");
    pollfd p{keyboard.fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);

    ASSERT_EQ(write(wake[1], "w", 1), 1);  // a resize wakes the wait
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_EQ(keyboard.poll_key(), "");
    EXPECT_EQ(poll(&p, 1, 0), 0);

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
  unlink(path);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);

  std::vector<std::string> keys;
  size_t alt_x_at = 0;
  {
    HostKeyboard keyboard(fd, -1);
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
  EXPECT_TRUE(keys == expected) << "keys changed or out of order";
}

}  // namespace
}  // namespace dorvane
