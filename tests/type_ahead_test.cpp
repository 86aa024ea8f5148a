// Keys typed while the line is slow: every one reaches the game, in order,
// however far the line falls behind; past the type-ahead's bound the rest
// is refused with one line on the screen; Alt-X ends the program ahead of
// whatever is still waiting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/type_ahead.h"
#include "platform/links/byte_link.h"
#include "program/run_loop.h"
#include "tests/support/rig.h"

namespace dorvane::testing {
namespace {

// A line that takes one byte a wait: before each byte the write waits for
// room through the platform, which reads the keys typed meanwhile. `typing`
// is what the user types during each wait; what it takes goes to `sent`,
// which outlives the link (the exit closes it).
class NarrowLink : public ByteLink {
 public:
  explicit NarrowLink(std::string& into) : sent(into) {}
  size_t waiting() override { return 0; }
  std::string read(size_t) override { return ""; }
  void write(std::string_view bytes) override {
    for (char c : bytes) {
      if (typing) typing();
      pause(0);
      sent += c;
    }
  }
  int fd() const override { return -1; }

  std::string& sent;
  std::function<void()> typing;
};

NarrowLink& InstallNarrowLink(Rig& rig, std::string& sent) {
  rig.p.channels.close(rig.s.serial_channel);
  auto& link = rig.p.channels.attach(rig.s.serial_channel, std::make_unique<NarrowLink>(sent));
  rig.p.adopt_link(link);
  return link;
}

Outcome RunLoop(Rig& rig) {
  return rig.run([&] { RunMainLoop(rig.s, false); });
}

TEST(TypeAhead, KeysTypedWhileWritesWaitAllReachTheLineInOrder) {
  Rig rig;
  std::string sent;
  NarrowLink& line = InstallNarrowLink(rig, sent);
  // Ordinary keys, Enter, the NUL key and unclaimed extended keys (left
  // arrow, F10): a NUL key and an extended key must not run together.
  std::vector<std::string> paste;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    std::string key = i % 97 == 0   ? Ext(75)
                      : i % 89 == 0 ? Ext(68)
                      : i % 83 == 0 ? std::string(1, '\0')
                      : i % 61 == 0 ? std::string("\r")
                                    : std::string(1, static_cast<char>('a' + i % 26));
    expected += key;
    paste.push_back(std::move(key));
  }
  // Three keys come during each byte's wait: the line falls ever further behind.
  size_t typed = 0;
  line.typing = [&] {
    for (int k = 0; k < 3 && typed < paste.size(); ++k) rig.keys->push(paste[typed++]);
  };
  rig.keys->push(paste[typed++]);
  EXPECT_EQ(RunLoop(rig).ending, Ending::Deadlock);
  EXPECT_EQ(typed, paste.size());
  EXPECT_EQ(sent.size(), expected.size());
  EXPECT_TRUE(sent == expected) << "the keys reached the line changed or out of order";
}

// Keys kept a run at a time and one by one come out as one queue, in order,
// and the limit counts them alike.
TEST(TypeAhead, RunsOfPlainKeysAndSingleKeysShareTheQueueAndItsLimit) {
  TypeAhead keys(6);
  EXPECT_EQ(keys.push_bytes("abc"), 3u);
  EXPECT_TRUE(keys.push(Ext(75)));
  EXPECT_EQ(keys.push_bytes("xyz"), 2u);
  EXPECT_FALSE(keys.push("!"));
  EXPECT_EQ(keys.pop_bytes(10, '\x1b'), "abc");
  EXPECT_EQ(keys.pop(), Ext(75));
  EXPECT_EQ(keys.pop_bytes(1, '\x1b'), "x");
  EXPECT_EQ(keys.pop(), "y");
  EXPECT_TRUE(keys.empty());
}

// A type-ahead of 4 keys for the test; the program's is 16 Mi keys.
TEST(TypeAhead, FullTypeAheadRefusesTheRestAndSaysSoOnce) {
  for (bool alt_x : {false, true}) {
    SCOPED_TRACE(alt_x ? "then Alt-X" : "no Alt-X");
    Rig rig;
    auto keyboard = std::make_unique<QueueKeyboard>(4);
    rig.keys = keyboard.get();
    rig.p.keyboard = std::move(keyboard);
    std::string sent;
    NarrowLink& line = InstallNarrowLink(rig, sent);
    bool typed = false;
    line.typing = [&] {
      if (std::exchange(typed, true)) return;
      for (char c : std::string("bcdefghij")) rig.keys->push(std::string(1, c));
      if (alt_x) rig.keys->push(Ext(45));  // never refused
    };
    rig.keys->push("a");
    const Outcome out = RunLoop(rig);
    const std::string screen = rig.take_screen_bytes();
    const std::string notice = "Too many keys typed ahead (4 waiting): the keys typed after them were refused.";
    if (alt_x) {
      EXPECT_EQ(out.ending, Ending::ProgramEnd);
      EXPECT_EQ(sent, "");  // ended in the first wait, "a" still unsent
      EXPECT_NE(screen.find("Returning to DOS. . ."), std::string::npos);
    } else {
      EXPECT_EQ(out.ending, Ending::Deadlock);
      EXPECT_EQ(sent, "abcde");
      const size_t at = screen.find(notice);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(screen.find(notice, at + 1), std::string::npos);
    }
  }
}

// On a line that keeps up, the keys of a paste go one a pass; an Alt-X typed
// behind them is handed out as soon as it is read, not after them.
TEST(TypeAhead, AltXGoesAheadOfALongPaste) {
  Rig rig;
  for (int i = 0; i < 200000; ++i) rig.keys->push("a");
  rig.keys->push(Ext(45));
  rig.keys->push("b");
  EXPECT_EQ(RunLoop(rig).ending, Ending::ProgramEnd);
  EXPECT_LT(rig.sent.size(), 10u) << "Alt-X waited behind the paste";
  EXPECT_EQ(rig.sent.find('b'), std::string::npos);
}

}  // namespace
}  // namespace dorvane::testing
