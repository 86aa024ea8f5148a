// The display in the user's terminal. What the frame writer sends is read
// back by a terminal emulator (libvterm); a pseudo-terminal stands in for the
// user's terminal where a descriptor is needed (modes, size, what reaches it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <vterm.h>

#include "platform/base/glyphs.h"
#include "platform/console/console.h"
#include "platform/host/frame_writer.h"
#include "platform/host/host_screen.h"
#include "platform/host/terminfo.h"
#include "platform/host/user_terminal.h"
#include "platform/platform.h"
#include "tests/support/expand_repeats.h"
#include "tests/support/queue_keyboard.h"

namespace dorvane {
namespace {

// A pseudo-terminal whose far end is read all the time, so that writes to
// the near end never block.
class Pty {
 public:
  explicit Pty(int rows = 40, int columns = 100) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    reader_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  ~Pty() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  void resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Everything the terminal received since the last call: a mark written
  // behind it comes back once all of it has.
  std::string drain() {
    static const std::string kMark = "\x1b]dorvane-test-mark\x07";
    EXPECT_EQ(write(slave_, kMark.data(), kMark.size()), static_cast<ssize_t>(kMark.size()));
    std::string out = take_through(kMark);
    EXPECT_FALSE(out.empty()) << "the mark never came back";
    return out.substr(0, out.size() - std::min(out.size(), kMark.size()));
  }
  // What the terminal received up to and with text, taken; "" when text has
  // not come within 30 s.
  std::string take_through(std::string_view text) {
    for (int waited = 0; waited < 3000; ++waited) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const size_t at = seen_.find(text); at != std::string::npos) {
          std::string out = seen_.substr(0, at + text.size());
          seen_.erase(0, at + text.size());
          return out;
        }
      }
      usleep(10 * 1000);
    }
    return "";
  }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string seen_;
};

// TERM and the locale as a test needs them, restored afterwards.
class Environment {
 public:
  Environment(const char* term, const char* lc_all) {
    Save("TERM");
    Save("LC_ALL");
    Save("LC_CTYPE");  // kept as they were, for tests that change them
    Save("LANG");
    setenv("TERM", term, 1);
    setenv("LC_ALL", lc_all, 1);
  }
  ~Environment() {
    for (auto& [name, value] : saved_) {
      if (value.second) {
        setenv(name.c_str(), value.first.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void Save(const char* name) {
    const char* v = getenv(name);
    saved_.emplace_back(name, std::pair<std::string, bool>{v ? v : "", v != nullptr});
  }
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_;
};

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cc[VSUSP] == b.c_cc[VSUSP] &&
         a.c_cc[VMIN] == b.c_cc[VMIN];
}

TEST(ConsoleHost, WhichTerminalsCanShowTheDisplay) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(CheckHostTerminal(p[1]).usable);
  EXPECT_EQ(CheckHostTerminal(p[1]).reason, "standard output is not a terminal");
  close(p[0]);
  close(p[1]);
  Pty pty;
  ASSERT_TRUE(pty.ok());
  {
    Environment env("dumb", "C.UTF-8");
    EXPECT_FALSE(CheckHostTerminal(pty.slave()).usable);
  }
  Environment env("xterm-256color", "C.UTF-8");
  EXPECT_TRUE(CheckHostTerminal(pty.slave()).usable) << CheckHostTerminal(pty.slave()).reason;
}

TEST(ConsoleHost, TheLocaleNameSaysWhetherGlyphsGoOutInUtf8) {
  struct Case {
    const char* lc_all;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, true},       {"en_GB.utf8", nullptr, true},        {"de_DE.UTF-8@euro", nullptr, true},
      {"", "fr_FR.Utf-8", true},        {"C", "en_GB.UTF-8", false},          {"POSIX", nullptr, false},
      {"en_US", nullptr, false},        {"en_US.ISO-8859-1", nullptr, false}, {"", "", false},
      {"ru_RU.KOI8-R", nullptr, false}, {".UTF-8x", nullptr, false},
  };
  Environment env("xterm-256color", "");
  unsetenv("LC_CTYPE");
  for (const Case& c : cases) {
    setenv("LC_ALL", c.lc_all, 1);
    if (c.lang)
      setenv("LANG", c.lang, 1);
    else
      unsetenv("LANG");
    EXPECT_EQ(HostLocaleIsUtf8(), c.utf8) << "LC_ALL=" << c.lc_all << " LANG=" << (c.lang ? c.lang : "(unset)");
  }
}

// The writer's terminal as TERM and the locale describe it, 80x25.
struct Described {
  FrameTerminal terminal;
  FrameSize size;
};
void Describe(Described& d) {
  std::string reason;
  ASSERT_TRUE(terminfo::Load(STDOUT_FILENO, &reason)) << reason;
  LoadFrameTerminal(d.terminal, HostLocaleIsUtf8());
  d.size.skip_last_cell = terminfo::Flag("am") && !terminfo::Flag("xenl");
}

// A console and the frames that bring a terminal from nothing to its display.
struct Frames {
  explicit Frames(Described& d) : described(d) {}
  Described& described;
  Console console;
  ShownFrame shown;
  std::string next(std::string_view written, bool bell = false) {
    console.write(written);
    Frame frame = WriteFrame(described.terminal, described.size, shown, console.display(), bell);
    shown = frame.shown;
    return frame.bytes;
  }
};

TEST(FrameWriter, DrawsOnlyTheChangedCellsInColour) {
  Environment env("xterm-256color", "C.UTF-8");
  Described described;
  Describe(described);
  Frames frames{described};
  const std::string first = frames.next("\x1b[1;31mHi\x1b[0m \xc9\xcd\xbb");
  ASSERT_TRUE(Contains(first, "\x1b[H\x1b[2J"));
  EXPECT_EQ(first.rfind("\x1b[H\x1b[2J"), first.find("\x1b[H\x1b[2J")) << "cleared once, at the start";
  EXPECT_TRUE(Contains(first, "\x1b[91m")) << "bright red in the 16-colour set";
  EXPECT_TRUE(Contains(first, "Hi"));
  EXPECT_TRUE(Contains(first, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97")) << "box corners as UTF-8";
  EXPECT_FALSE(Contains(first, "\x1b[?1049h"));  // no alternate screen
  EXPECT_FALSE(Contains(first, "\x1b[?47h"));

  EXPECT_EQ(frames.next("\x1b[10;5HX"), "\x1b[10;5HX") << "only the changed cell, in the colours already set";
  EXPECT_EQ(frames.next("\x1b[1;1H"), "\x1b[1;1H") << "only the cursor";
  EXPECT_EQ(frames.next(""), "") << "nothing changed: nothing sent";
  EXPECT_EQ(frames.next("", true), "\a") << "a bell alone";
}

// The status row goes on row 26 in reverse video, written again only when
// its text changes; the console's cells are not written for it, and the
// cursor goes back where the display has it.
TEST(FrameWriter, TheStatusRowIsDrawnBelowTheConsoleWhenItChanges) {
  Environment env("xterm-256color", "C.UTF-8");
  Described described;
  Describe(described);
  described.size.rows = 30;
  described.size.skip_last_cell = false;
  const std::string bar = described.terminal.sgr0 + described.terminal.rev;
  described.size.status = "ALPHA 0:00";
  Frames frames{described};
  const std::string first = frames.next("\x1b[3;4Hboard text");
  EXPECT_TRUE(Contains(first, "\x1b[26;1H" + bar + "ALPHA 0:00" + described.terminal.sgr0)) << first;
  EXPECT_TRUE(Contains(first, "board text"));
  EXPECT_EQ(frames.next(""), "") << "the same row is not written again";
  described.size.status = "ALPHA 0:01";
  EXPECT_EQ(frames.next(""), "\x1b[26;1H" + bar + "ALPHA 0:01" + described.terminal.sgr0 + "\x1b[3;14H");
  described.size.status.clear();
  const std::string last = frames.next("x");
  EXPECT_TRUE(last.ends_with("x")) << last;
  EXPECT_FALSE(Contains(last, "\x1b[26;")) << "no row: nothing is written below the console";
}

// A board that hides the cursor while it draws hides it in the user's
// terminal too, and shows it again; a frame that changes neither says nothing.
TEST(FrameWriter, TheBoardHidesAndShowsTheCursor) {
  Environment env("xterm-256color", "C.UTF-8");
  Described described;
  Describe(described);
  const std::string& civis = described.terminal.civis;
  const std::string& cnorm = described.terminal.cnorm;
  ASSERT_FALSE(civis.empty());
  Frames frames{described};
  const std::string hidden = frames.next("A\x1b[?25lB");
  EXPECT_TRUE(Contains(hidden, "AB"));
  EXPECT_TRUE(Contains(hidden, civis));
  EXPECT_FALSE(Contains(hidden, cnorm));
  EXPECT_FALSE(Contains(frames.next("C"), civis)) << "hidden already";
  const std::string shown = frames.next("\x1b[?25hD");
  EXPECT_TRUE(Contains(shown, cnorm));
  EXPECT_FALSE(Contains(shown, civis));
  EXPECT_FALSE(Contains(frames.next("E"), cnorm)) << "shown already";
}

TEST(FrameWriter, WithoutUtf8LinesComeFromTheTerminalsSet) {
  Environment env("xterm-256color", "C");
  Described described;
  Describe(described);
  Frames frames{described};
  const std::string out = frames.next("\xc9\xcd\x82");
  EXPECT_TRUE(Contains(out, "\x1b(0lq\x1b(Be")) << "line drawing through the terminal's own set, then a look-alike";
  EXPECT_FALSE(Contains(out, "\xe2\x95"));
  EXPECT_EQ(frames.next("\r\n\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd"), "\x1b[2;1H\x1b(0qqqqqqqq\x1b(B")
      << "line drawing is never repeated";
  EXPECT_EQ(frames.next("\r\nxxxxxxxxxx"), "\x1b[3;1Hx\x1b[9b") << "ASCII is";
}

// What reaches the terminal is what the writer makes of the display; and
// when the terminal is given back the cursor goes below the last screen.
TEST(ConsoleHost, WritesTheWritersBytesWithoutAlternateScreenAndGivesTheTerminalBack) {
  Environment env("xterm-256color", "C.UTF-8");
  Pty pty(kRows, kColumns);
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  Console console;
  HostScreen screen(pty.slave(), pty.slave());
  std::string reason;
  ASSERT_TRUE(screen.start(&reason)) << reason;
  EXPECT_TRUE(screen.utf8());
  console.attach_screen(&screen);
  Described described;
  Describe(described);
  Frames frames{described};

  termios raw{};
  ASSERT_EQ(tcgetattr(pty.slave(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C still reaches the handlers

  const std::string text = "\x1b[1;31mHi\x1b[0m \xc9\xcd\xbb";
  console.write(text);
  console.refresh();
  const std::string first = pty.drain(), frame = frames.next(text);
  ASSERT_GE(first.size(), frame.size());
  EXPECT_EQ(first.substr(first.size() - frame.size()), frame) << "after the keypad mode and the first clear";
  EXPECT_FALSE(Contains(first, "\x1b[?1049h"));  // no alternate screen
  EXPECT_FALSE(Contains(first, "\x1b[?47h"));

  console.write("\x1b[10;5HX");
  console.refresh();
  EXPECT_EQ(pty.drain(), frames.next("\x1b[10;5HX"));
  console.refresh();  // nothing changed: nothing sent
  EXPECT_EQ(pty.drain(), "");

  screen.shutdown(12);
  const std::string last = pty.drain();
  EXPECT_TRUE(Contains(last, "\x1b[12;1H\r\n")) << "the prompt comes below row 12: " << ::testing::PrintToString(last);
  EXPECT_TRUE(Contains(last, "\x1b[?25h"));  // cursor shown
  EXPECT_FALSE(Contains(last, "\x1b[?1049l"));
  EXPECT_FALSE(Contains(last, "\x1b[2J"));  // the last screen stays
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(SameModes(before, after));
}

TEST(ConsoleHost, SmallTerminalSaysSoAndResizeRedraws) {
  Environment env("xterm-256color", "C.UTF-8");
  Pty pty(20, 60);
  ASSERT_TRUE(pty.ok());
  Console console;
  HostScreen screen(pty.slave(), pty.slave());
  ASSERT_TRUE(screen.start());
  console.attach_screen(&screen);
  console.write("\x1b[1;1HTOPLEFT\x1b[1;70HRIGHT\x1b[25;1HBOTTOM");
  console.refresh();
  const std::string small = pty.drain();
  EXPECT_TRUE(Contains(small, "dorvane needs 80x25: this terminal is 60x20"));
  EXPECT_TRUE(Contains(small, "TOPLEFT"));
  EXPECT_FALSE(Contains(small, "RIGHT"));
  EXPECT_FALSE(Contains(small, "BOTTOM"));
  EXPECT_EQ(screen.visible_rows(), 19);
  EXPECT_EQ(screen.visible_columns(), 60);

  pty.resize(30, 100);
  raise(SIGWINCH);
  pollfd p{screen.wake_fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1) << "a resize wakes the wait";
  console.refresh();
  const std::string big = pty.drain();
  EXPECT_TRUE(Contains(big, "\x1b[H\x1b[2J")) << "cleared and drawn whole";
  EXPECT_TRUE(Contains(big, "RIGHT"));
  EXPECT_TRUE(Contains(big, "BOTTOM"));
  EXPECT_FALSE(Contains(big, "dorvane needs"));
  screen.shutdown(25);
}

TEST(ConsoleHost, SuspendAndEmergencyRestoreGiveTheTerminalBack) {
  Environment env("xterm-256color", "C.UTF-8");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before{}, now{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  HostScreen screen(pty.slave(), pty.slave());
  ASSERT_TRUE(screen.start());
  Console console;
  console.attach_screen(&screen);
  console.write("SHELL");
  console.refresh();

  screen.suspend(3);
  ASSERT_EQ(tcgetattr(pty.slave(), &now), 0);
  EXPECT_TRUE(SameModes(before, now));
  pty.drain();
  console.refresh();  // nothing is drawn over the shell
  EXPECT_EQ(pty.drain(), "");
  screen.resume();
  console.refresh();
  EXPECT_TRUE(Contains(pty.drain(), "SHELL")) << "redrawn whole after the shell";
  ASSERT_EQ(tcgetattr(pty.slave(), &now), 0);
  EXPECT_FALSE(SameModes(before, now));

  UserTerminal::EmergencyRestore();  // as a signal handler would
  ASSERT_EQ(tcgetattr(pty.slave(), &now), 0);
  EXPECT_TRUE(SameModes(before, now));
  EXPECT_TRUE(Contains(pty.drain(), "\x1b[?25h"));
  screen.shutdown(1);
}

TEST(ConsoleHost, WithoutUtf8TheLastWordsSaySo) {
  Environment env("xterm-256color", "C");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  HostScreen screen(pty.slave(), pty.slave());
  ASSERT_TRUE(screen.start());
  EXPECT_FALSE(screen.utf8());
  screen.shutdown(2);
  EXPECT_TRUE(Contains(pty.drain(), "set LANG=C.UTF-8"));
}

// Without a display the console's text comes out plain: the ANSI check's
// ESC "[" cleared away as on the screen, glyphs as the locale can show them.
TEST(ConsoleHost, PlainScreenTextForAConsoleWithoutDisplay) {
  Console console;
  console.set_ansi_driver(false);
  console.write("\x1b[");
  EXPECT_EQ(console.screen_char(1, 1), 27);
  console.clear_screen();
  console.write("On-Line\r\n\r\r\n\xc9\xcdX  \r\n");
  console.cursor_to(13, 1);
  EXPECT_EQ(PlainScreenText(console.display(), true), "On-Line\n\n\xe2\x95\x94\xe2\x95\x90X\n");
  EXPECT_EQ(PlainScreenText(console.display(), false), "On-Line\n\n++X\n");
  console.write("\x1b\x07\x01");
  const std::string ascii = PlainScreenText(console.display(), false);
  EXPECT_EQ(ascii.find_first_of(std::string("\x1b\x07\x01\r", 4)), std::string::npos) << ascii;
}

TEST(ConsoleHost, ManyBellsBetweenTwoFramesRingOnce) {
  Environment env("xterm-256color", "C.UTF-8");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  HostScreen screen(pty.slave(), pty.slave());
  ASSERT_TRUE(screen.start());
  Console console;
  console.attach_screen(&screen);
  console.refresh();
  pty.drain();
  auto bells = [&] {
    console.refresh();
    const std::string out = pty.drain();
    return std::count(out.begin(), out.end(), '\a');
  };
  console.write(std::string(10000, '\a'));
  EXPECT_EQ(bells(), 1);
  console.write("A\aB\a");
  EXPECT_EQ(bells(), 1) << "with the frame that draws the text";
  EXPECT_EQ(bells(), 0);
  screen.shutdown(1);
}

// What a terminal shows after each frame, read back by a terminal emulator
// of its own (libvterm), is the display cell for cell: glyph, colours, blink.
// Each terminal type takes its own shortcuts: xterm erases (and repeats,
// without UTF-8), linux erases with eight colours and bold, tmux does
// neither. Without UTF-8 only the ASCII glyphs are compared.
struct HostTerminal {
  const char* term;
  const char* locale;
};
void PrintTo(const HostTerminal& t, std::ostream* os) { *os << "TERM=" << t.term << " LC_ALL=" << t.locale; }
class DrawnAsShown : public ::testing::TestWithParam<HostTerminal> {};

std::string RandomScreens(std::mt19937& rng, int ops) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto glyph = [&]() -> char {
    static const char kFew[] = {' ', 'A', 'z', '-', '\xc4', '\xcd', '\xdb', '\xb0', '\xb1', '\xfa', '\xff', '\0'};
    if (pick(3) == 0) return kFew[pick(sizeof kFew)];
    const int b = 0x20 + pick(0xE0);
    return static_cast<char>(b == 0x7F ? '~' : b);
  };
  std::string s;
  for (int i = 0; i < ops; ++i) {
    switch (pick(9)) {
      case 0:
        if (pick(6) == 0) s += "\x1b[2J";
        break;
      case 1: s += "\x1b[" + std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) + "H"; break;
      case 2: {
        static const char* kCodes[] = {"0",  "1",  "5",  "30", "31", "32", "33", "34", "35", "36",
                                       "37", "40", "41", "42", "43", "44", "45", "46", "47"};
        s += "\x1b[" + std::string(kCodes[pick(19)]);
        for (int k = pick(3); k > 0; --k) s += std::string(";") + kCodes[pick(19)];
        s += "m";
        break;
      }
      case 3: s += "\x1b[K"; break;
      case 4:
        for (int k = 1 + pick(4); k > 0; --k) s += "\r\n";
        break;
      case 5:
      case 6: s.append(static_cast<size_t>(1 + pick(pick(2) ? 90 : 8)), glyph()); break;
      default:
        for (int k = 1 + pick(30); k > 0; --k) s += glyph();
        break;
    }
  }
  return s;
}

TEST_P(DrawnAsShown, WhatTheTerminalShowsIsTheDisplay) {
  Environment env(GetParam().term, GetParam().locale);
  Described described;
  Describe(described);
  Frames frames{described};
  const Console& console = frames.console;
  const bool utf8 = HostLocaleIsUtf8();
  const int colours = terminfo::Number("colors");
  const bool bottom_right_unwritten = terminfo::Flag("am") && !terminfo::Flag("xenl");

  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* vscreen = vterm_obtain_screen(vt);
  vterm_screen_reset(vscreen, 1);
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  std::mt19937 rng(437);
  size_t sent = 0;
  for (int frame = 0; frame < 200; ++frame) {
    const std::string out = frames.next(RandomScreens(rng, 25));
    sent += out.size();
    const std::string fed = testing::ExpandRepeats(out);
    vterm_input_write(vt, fed.data(), fed.size());
    const VirtualDisplay& d = console.display();
    std::vector<std::string> wrong;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        if (bottom_right_unwritten && r == kRows - 1 && c == kColumns - 1) continue;
        const Cell cell = d.at(r + 1, c + 1);
        VTermScreenCell v{};
        vterm_screen_get_cell(vscreen, VTermPos{r, c}, &v);
        const char32_t want = cell.ch == 0 ? U' ' : kCp437Glyphs[cell.ch];
        const char32_t got = v.chars[0] == 0 ? U' ' : v.chars[0];
        if (!utf8 && (want < 0x20 || want > 0x7E)) continue;
        const bool bright = cell.attr & 0x08;
        const int bg = kAnsi[(cell.attr >> 4) & 7], fg = kAnsi[cell.attr & 7] + (bright && colours >= 16 ? 8 : 0);
        auto index = [](const VTermColor& k) { return VTERM_COLOR_IS_INDEXED(&k) ? k.indexed.idx : -1; };
        bool same = want == got && index(v.bg) == bg;
        if (want != U' ') {
          same = same && index(v.fg) == fg && bool(v.attrs.blink) == bool(cell.attr & 0x80) &&
                 bool(v.attrs.bold) == (bright && colours < 16);
        }
        if (!same && wrong.size() < 5) {
          wrong.push_back("row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": byte " +
                          std::to_string(cell.ch) + " attr " + std::to_string(cell.attr) + ", shown U+" +
                          std::to_string(static_cast<unsigned>(got)) + " fg " + std::to_string(index(v.fg)) + " bg " +
                          std::to_string(index(v.bg)));
        }
      }
    }
    ASSERT_TRUE(wrong.empty()) << GetParam().term << " " << GetParam().locale << ", frame " << frame << ":\n"
                               << ::testing::PrintToString(wrong);
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    ASSERT_EQ(cursor.row + 1, d.row) << "frame " << frame;
    ASSERT_EQ(cursor.col + 1, d.column) << "frame " << frame;
  }
  EXPECT_GT(sent, 0u);
  vterm_free(vt);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DrawnAsShown,
                         ::testing::Values(HostTerminal{"xterm-256color", "C.UTF-8"},
                                           HostTerminal{"xterm-256color", "C"}, HostTerminal{"linux", "C.UTF-8"},
                                           HostTerminal{"tmux-256color", "C.UTF-8"}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.term) + "_" + info.param.locale;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// A line whose bytes wait in a pipe until the test reads them: while they
// wait, the line has more to give.
class PipeLine : public ByteLink {
 public:
  PipeLine() { EXPECT_EQ(pipe(fds_), 0); }
  ~PipeLine() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void send(std::string_view bytes) { EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  size_t waiting() override {
    int n = 0;
    ioctl(fds_[0], FIONREAD, &n);
    return static_cast<size_t>(n);
  }
  std::string read(size_t n) override {
    std::string out(n, '\0');
    out.resize(static_cast<size_t>(std::max<ssize_t>(::read(fds_[0], out.data(), n), 0)));
    return out;
  }
  void write(std::string_view) override {}
  int fd() const override { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

// The screens drawn, as text, in place of the user's terminal.
class ScreensDrawn : public ConsoleScreen {
 public:
  void draw(const VirtualDisplay& d) override {
    if (!stale(d)) return;
    drawn_ = d.generation;
    for (int r = 1; r <= kRows; ++r) text_ += d.row_text(r) + "\n";
  }
  bool stale(const VirtualDisplay& d) const override { return d.generation != drawn_; }
  void bell() override {}
  // What was drawn since the last call.
  std::string take() { return std::exchange(text_, ""); }

 private:
  uint64_t drawn_ = static_cast<uint64_t>(-1);
  std::string text_;
};

TEST(ConsoleHost, FramesWhileTheLineKeepsSendingAtOnceAfterAKeyAndBeforeBlocking) {
  using namespace std::chrono_literals;
  ScreensDrawn screen;
  Platform p;
  p.console.attach_screen(&screen);
  auto keyboard = std::make_unique<QueueKeyboard>();
  QueueKeyboard& keys = *keyboard;
  p.keyboard = std::move(keyboard);
  PipeLine line;
  p.link = &line;
  p.frames = FramePacer(1h);

  line.send("more");
  p.console.write("FIRST");
  p.idle();
  EXPECT_TRUE(Contains(screen.take(), "FIRST")) << "the first frame is due at once";
  p.console.write("SECOND");
  p.idle();
  p.received(0);
  EXPECT_FALSE(Contains(screen.take(), "SECOND")) << "within a frame, with more waiting on the line";

  keys.push("a");
  EXPECT_EQ(keys.poll_key(), "a");
  p.idle();
  EXPECT_TRUE(Contains(screen.take(), "SECOND")) << "after a key its echo is drawn at once";

  // The line goes quiet: drawn once the frame's time is up, and before the
  // wait that then blocks until the line brings something.
  p.frames = FramePacer(50ms);
  p.frames.drawn(FramePacer::Clock::now());
  line.read(line.waiting());
  p.console.write("THIRD");
  std::thread board([&] {
    std::this_thread::sleep_for(400ms);
    line.send("late");
  });
  const auto start = std::chrono::steady_clock::now();
  p.idle();
  const auto waited = std::chrono::steady_clock::now() - start;
  board.join();
  EXPECT_GE(waited, 300ms) << "the wait blocked until the line brought more";
  EXPECT_TRUE(Contains(screen.take(), "THIRD"));

  // The terminal's own wait on a line that keeps sending: the bytes waiting
  // do not end it; once the frame is due it returns with nothing drawn, so
  // that what came meanwhile is read first and shown in this frame, not the
  // next.
  p.received(line.waiting());
  p.frames.drawn(FramePacer::Clock::now());
  p.console.write("FOURTH");
  p.idle(Platform::WakeOn::KeysAndLineAtFrames);
  EXPECT_EQ(screen.take(), "") << "drawn before the line was read";
  ASSERT_GT(line.waiting(), 0u) << "left for the main loop to read";
  const std::string late = line.read(line.waiting());
  p.console.write(late);
  p.received(late.size());
  const std::string frame = screen.take();
  EXPECT_TRUE(Contains(frame, "FOURTH") && Contains(frame, "late")) << "one frame for both:\n" << frame;
}

// A loop that keeps reading: a frame that is due waits for what is still on
// the line, so that the newest bytes are drawn with it; a late one does not.
TEST(ConsoleHost, ADueFrameIsDrawnOnceTheLineIsEmptyOrTheFrameIsLate) {
  using namespace std::chrono_literals;
  ScreensDrawn screen;
  Platform p;
  p.console.attach_screen(&screen);
  PipeLine line;
  p.link = &line;
  p.frames = FramePacer(1h);
  p.frames.drawn(FramePacer::Clock::now() - 1h);  // due, not late

  line.send("more");
  p.console.write("FIRST");
  p.received(5);
  EXPECT_EQ(screen.take(), "") << "drawn with bytes still on the line";
  p.console.write(line.read(line.waiting()));
  p.received(4);
  const std::string frame = screen.take();
  EXPECT_TRUE(Contains(frame, "FIRST") && Contains(frame, "more")) << frame;

  p.frames.drawn(FramePacer::Clock::now() - 2h);  // late
  line.send("again");
  p.console.write("SECOND");
  p.received(6);
  EXPECT_TRUE(Contains(screen.take(), "SECOND")) << "a late frame waits for nothing";
}

// A line whose bytes the kernel hands over only once taken in, as a
// serial link's are: what waiting() takes is held here until read.
class TakingPipeLine : public PipeLine {
 public:
  size_t waiting() override {
    taken_ += PipeLine::read(PipeLine::waiting());
    return taken_.size();
  }
  std::string read(size_t n) override {
    std::string bytes = taken_.substr(0, n);
    taken_.erase(0, n);
    return bytes;
  }
  size_t held() const override { return taken_.size(); }

 private:
  std::string taken_;
};

// A line bringing several reads' worth a frame: once a frame had to be drawn
// with a full read's refill still to come (the kernel slow to hand over the
// rest), the wait for the next frame takes in what comes on the way,
// undrawn, so that the frame finds no backlog. A line whose reads were all
// given their refill is left alone until the frame is due.
TEST(ConsoleHost, ALineTheKernelHeldBackIsTakenInOnTheWayToTheFrame) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    std::vector<size_t> reads;  // of the frame before
    bool taken_in;
  };
  const Case cases[] = {
      {"a full read drawn before its refill came", {30000}, true},
      {"reads that each emptied the line", std::vector<size_t>(15, 2000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreensDrawn screen;
    Platform p;
    p.console.attach_screen(&screen);
    TakingPipeLine line;
    p.link = &line;
    p.frames = FramePacer(1s);
    p.console.write("FIRST");
    for (size_t n : c.reads) p.received(n);  // the first frame is due at once
    ASSERT_TRUE(Contains(screen.take(), "FIRST"));

    line.send("more");
    p.console.write("NEXT");
    p.idle(Platform::WakeOn::KeysAndLineAtFrames);
    EXPECT_EQ(screen.take(), "") << "drawn before the line was read";
    EXPECT_EQ(p.frames.wait_ms(FramePacer::Clock::now()), 0) << "returned before the frame was due";
    EXPECT_EQ(line.held() > 0, c.taken_in);
    EXPECT_EQ(line.waiting(), 4u) << "every byte still there for the main loop";
  }
}

}  // namespace
}  // namespace dorvane
