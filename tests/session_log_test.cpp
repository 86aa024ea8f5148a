// The logs of what the board sent: readable text, raw bytes, and a disk that
// refuses them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/log_text.h"
#include "platform/console/session_log.h"
#include "program/run_loop.h"
#include "terminal/main_loop.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

using namespace std::string_literals;

struct TextCase {
  const char* name;
  std::vector<std::string> chunks;
  std::string text;
};

TEST(LogText, IsWhatAReaderWantsOfTheBoardsBytes) {
  const TextCase cases[] = {
      {"CR LF ends a line", {"one\r\ntwo\r\n"}, "one\ntwo\n"},
      {"a lone CR ends a line", {"Working\rDone\r\n"}, "Working\nDone\n"},
      {"a lone LF ends a line", {"one\ntwo\n"}, "one\ntwo\n"},
      {"CR CR LF is one line end; an empty line stays", {"one\r\r\n\r\r\ntwo\r\n"}, "one\n\ntwo\n"},
      {"CR LF split between chunks is one line end", {"one\r", "\ntwo\r", "\n"}, "one\ntwo\n"},
      {"colours leave no trace", {"\x1b[1;33;44mGold\x1b[0m and \x1b[31mred\x1b[m\r\n"}, "Gold and red\n"},
      {"a sequence split between chunks is still taken out", {"A\x1b[1;3", "2mB\r\n"}, "AB\n"},
      {"code page 437 as UTF-8",
       {"\xc9\xcd\xbb \xb0\xb1\xb2\xdb caf\x82 \x9c\xe3 \x01\x7f\r\n"},
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88 caf\xc3\xa9 "
       "\xc2\xa3\xcf\x80 \xe2\x98\xba\xe2\x8c\x82\n"},
      {"placing the cursor elsewhere ends the line it leaves",
       {"\x1b[2J\x1b[3;10HSector 1\x1b[4;10HSector 2\x1b[A\x1b[BPort\r\n"},
       "Sector 1\nSector 2\nPort\n"},
      {"a clear ends the line, a form feed too, and makes no empty line",
       {"menu\x1b[2J\x1b[2Jtitle\fnext\r\n"},
       "menu\ntitle\nnext\n"},
      {"cursor forward steps over blanks", {"Fuel\x1b[4COre\x1b[COK\r\n"}, "Fuel    Ore OK\n"},
      {"bell, backspace and NUL leave nothing; a tab stays", {"a\a\b\0b\tc\r\n"s}, "ab\tc\n"},
      {"a line end still held is written at the end", {"last\r"}, "last\n"},
  };
  for (const TextCase& c : cases) {
    LogText log;
    std::string text;
    for (const std::string& chunk : c.chunks) text += log.convert(chunk);
    text += log.finish();
    EXPECT_EQ(text, c.text) << c.name;
  }
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SessionLog, AppendsTextAndRawBytesAsTheyArrive) {
  TempDir dir;
  const std::string text = dir.file("board.txt"), raw = dir.file("board.raw");
  std::ofstream(text) << "earlier run\n";
  const std::string bytes = "\x1b[1;32mCommand [TL=00:00:00]:[1] (?=Help)? \x1b[0m\r\n\xc4\xc4\x00\r"s;
  {
    SessionLog log;
    log.open_text(text);
    log.open_raw(raw);
    log.received(bytes.substr(0, 10));
    // Written through: in the files before the next chunk comes.
    EXPECT_EQ(Contents(raw), bytes.substr(0, 10));
    log.received(bytes.substr(10));
    EXPECT_EQ(log.take_notice(), "");
  }
  EXPECT_EQ(Contents(raw), bytes);
  EXPECT_EQ(Contents(text), "earlier run\nCommand [TL=00:00:00]:[1] (?=Help)? \n\xe2\x94\x80\xe2\x94\x80\n");
  struct stat st {};
  ASSERT_EQ(stat(raw.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the user's alone";

  SessionLog again;  // the run after a hand-over: the same files, appended
  again.open_raw(raw);
  again.received("more");
  again.close();
  EXPECT_EQ(Contents(raw), bytes + "more");
}

// A password the board echoes never reaches either log, however the chunks
// cut it; what only looked like its start is written once the next chunk shows.
TEST(SessionLog, APasswordTheBoardEchoesIsLoggedAsAsterisks) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string raw;  // what the raw log holds in the end
  };
  const Case cases[] = {
      {"whole in one chunk", {"Password: pw42\r\n"}, "Password: ****\r\n"},
      {"cut in three", {"Password: p", "w4", "2\r\nok"}, "Password: ****\r\nok"},
      {"twice", {"pw42 pw4", "2"}, "**** ****"},
      {"a start that goes otherwise", {"pw4", "x pw"}, "pw4x pw"},
      {"held at the end, written at the close", {"say pw"}, "say pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string text = dir.file("board.txt"), raw = dir.file("board.raw");
    {
      SessionLog log;
      log.open_text(text);
      log.open_raw(raw);
      log.keep_out("pw42");
      for (const std::string& chunk : c.chunks) log.received(chunk);
    }
    EXPECT_EQ(Contents(raw), c.raw);
    EXPECT_EQ(Contents(text).find("pw42"), std::string::npos) << Contents(text);
  }
}

// Each session in the text log begins on a line of its own, also after one
// that ended inside a line; the raw log holds the board's bytes alone.
TEST(SessionLog, EachSessionBeginsWithItsHeadingInTheTextLogOnly) {
  TempDir dir;
  const std::string text = dir.file("board.txt"), raw = dir.file("board.raw");
  struct Case {
    std::string earlier, text;
  };
  const Case cases[] = {
      {"", "-- heading --\nCommand?\n"},
      {"earlier\n", "earlier\n-- heading --\nCommand?\n"},
      {"earlier, cut", "earlier, cut\n-- heading --\nCommand?\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(text, std::ios::trunc) << c.earlier;
    std::ofstream(raw, std::ios::trunc) << c.earlier;
    SessionLog log;
    log.open_text(text);
    log.open_raw(raw);
    log.start_text_session("-- heading --");
    log.received("Command?\r\n");
    log.close();
    EXPECT_EQ(Contents(text), c.text) << c.earlier;
    EXPECT_EQ(Contents(raw), c.earlier + "Command?\r\n") << c.earlier;
  }
}

// A file the disk will not take more of (a file size limit stands in for a
// full disk), and a FIFO whose reader reads nothing.
TEST(SessionLog, ALogThatCannotBeKeptIsToldOnceAndTheTerminalGoesOn) {
  TempDir dir;
  const std::string text = dir.file("board.txt"), fifo = dir.file("board.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Rig rig;
  rig.p.log.open_text(text);
  rig.p.log.open_raw(fifo);
  rig.line->arrive("first\r\n");
  rig.later([&] { rig.line->arrive("second\r\n"); });
  rig.later([&] { rig.keys->push("k"); });
  rlimit was{};
  getrlimit(RLIMIT_FSIZE, &was);
  rlimit none = was;
  none.rlim_cur = 0;
  void (*was_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &none);
  rig.run([&] { RunMainLoop(rig.s, false); });
  setrlimit(RLIMIT_FSIZE, &was);
  signal(SIGXFSZ, was_handler);
  ::close(reader);
  const std::string screen = rig.take_screen_bytes();
  EXPECT_EQ(screen,
            "first\r\n"
            "\r\ndorvane: cannot write the log " +
                text +
                ": File too large; going on without it.\r\n"
                "\r\ndorvane: cannot open the log " +
                fifo +
                ": not a regular file; going on without it.\r\n"
                "second\r\n");
  EXPECT_EQ(rig.sent, "k");
}

// Whatever is there and is no regular file is refused before anything is
// written, with no reader needed for the refusal to come at once.
TEST(SessionLog, OnlyARegularFileIsALog) {
  TempDir dir;
  const std::string fifo = dir.file("board.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/full"), std::string("/dev/null")}) {
    SessionLog log;
    log.open_raw(path);
    EXPECT_FALSE(log.active()) << path;
    log.received("bytes");
    EXPECT_EQ(log.take_notice(),
              "\r\ndorvane: cannot open the log " + path + ": not a regular file; going on without it.\r\n");
    EXPECT_EQ(log.take_notice(), "") << path << ": told once";
  }
  SessionLog log;
  log.open_text(dir.file("new.txt"));
  EXPECT_TRUE(log.active()) << "a file that is not there yet is made";
  EXPECT_EQ(log.take_notice(), "");
  SessionLog nowhere;  // an open that fails is told with its cause
  nowhere.open_raw("/nonexistent-dir/board.raw");
  EXPECT_FALSE(nowhere.active());
  EXPECT_EQ(nowhere.take_notice(),
            "\r\ndorvane: cannot open the log /nonexistent-dir/board.raw: No such file or directory; going on "
            "without it.\r\n");
}

}  // namespace
}  // namespace dorvane::testing
