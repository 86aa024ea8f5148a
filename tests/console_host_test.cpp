// The display in a real terminal: a pseudo-terminal stands in for the
// user's, and what HostScreen sends it is read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <random>
#include <thread>
#include <vector>

#include <vterm.h>

#include "platform/console/console.h"
#include "platform/base/glyphs.h"
#include "platform/host/host_screen.h"
#include "platform/platform.h"
#include "platform/host/terminfo.h"
#include "platform/host/user_terminal.h"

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
  // Everything the terminal received since the last call, once it has been
  // quiet for a moment.
  std::string take() {
    size_t last = static_cast<size_t>(-1);
    for (int quiet = 0, waited = 0; quiet < 3 && waited < 100; ++waited) {
      usleep(20 * 1000);
      std::lock_guard<std::mutex> lock(mutex_);
      quiet = seen_.size() == last ? quiet + 1 : 0;
      last = seen_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out.swap(seen_);
    return out;
  }
  // What the terminal received up to and with text, taken; "" when text has
  // not come within 10 s.
  std::string take_through(std::string_view text) {
    for (int waited = 0; waited < 1000; ++waited) {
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
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VSUSP] == b.c_cc[VSUSP] && a.c_cc[VMIN] == b.c_cc[VMIN];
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
  struct Case { const char* lc_all; const char* lang; bool utf8; };
  const Case cases[] = {
      {"C.UTF-8", nullptr, true}, {"en_GB.utf8", nullptr, true}, {"de_DE.UTF-8@euro", nullptr, true},
      {"", "fr_FR.Utf-8", true}, {"C", "en_GB.UTF-8", false}, {"POSIX", nullptr, false},
      {"en_US", nullptr, false}, {"en_US.ISO-8859-1", nullptr, false}, {"", "", false},
      {"ru_RU.KOI8-R", nullptr, false}, {".UTF-8x", nullptr, false},
  };
  Environment env("xterm-256color", "");
  unsetenv("LC_CTYPE");
  for (const Case& c : cases) {
    setenv("LC_ALL", c.lc_all, 1);
    if (c.lang) setenv("LANG", c.lang, 1); else unsetenv("LANG");
    EXPECT_EQ(HostLocaleIsUtf8(), c.utf8) << "LC_ALL=" << c.lc_all << " LANG=" << (c.lang ? c.lang : "(unset)");
  }
}

TEST(ConsoleHost, DrawsChangedCellsInColourWithoutAlternateScreen) {
  Environment env("xterm-256color", "C.UTF-8");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  Console console;
  HostScreen screen(pty.slave(), pty.slave());
  std::string reason;
  ASSERT_TRUE(screen.start(&reason)) << reason;
  EXPECT_TRUE(screen.utf8());
  console.attach_host(&screen);

  termios raw{};
  ASSERT_EQ(tcgetattr(pty.slave(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C still reaches the handlers

  console.write("\x1b[1;31mHi\x1b[0m \xc9\xcd\xbb");
  console.refresh();
  const std::string first = pty.take();
  EXPECT_FALSE(Contains(first, "\x1b[?1049h"));  // no alternate screen
  EXPECT_FALSE(Contains(first, "\x1b[?47h"));
  EXPECT_TRUE(Contains(first, "\x1b[91m")) << "bright red in the 16-colour set";
  EXPECT_TRUE(Contains(first, "\x1b[44m") == false);
  EXPECT_TRUE(Contains(first, "Hi"));
  EXPECT_TRUE(Contains(first, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97")) << "box corners as UTF-8";

  console.write("\x1b[10;5HX");
  console.refresh();
  const std::string second = pty.take();
  EXPECT_TRUE(Contains(second, "\x1b[10;5H"));
  EXPECT_TRUE(Contains(second, "X"));
  EXPECT_FALSE(Contains(second, "Hi"));
  EXPECT_LT(second.size(), 60u) << "only the changed cell is sent";

  console.refresh();  // nothing changed: nothing sent
  EXPECT_EQ(pty.take(), "");

  screen.shutdown(12);
  const std::string last = pty.take();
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
  console.attach_host(&screen);
  console.write("\x1b[1;1HTOPLEFT\x1b[1;70HRIGHT\x1b[25;1HBOTTOM");
  console.refresh();
  const std::string small = pty.take();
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
  const std::string big = pty.take();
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
  console.attach_host(&screen);
  console.write("SHELL");
  console.refresh();

  screen.suspend(3);
  ASSERT_EQ(tcgetattr(pty.slave(), &now), 0);
  EXPECT_TRUE(SameModes(before, now));
  pty.take();
  console.refresh();  // nothing is drawn over the shell
  EXPECT_EQ(pty.take(), "");
  screen.resume();
  console.refresh();
  EXPECT_TRUE(Contains(pty.take(), "SHELL")) << "redrawn whole after the shell";
  ASSERT_EQ(tcgetattr(pty.slave(), &now), 0);
  EXPECT_FALSE(SameModes(before, now));

  UserTerminal::EmergencyRestore();  // as a signal handler would
  ASSERT_EQ(tcgetattr(pty.slave(), &now), 0);
  EXPECT_TRUE(SameModes(before, now));
  EXPECT_TRUE(Contains(pty.take(), "\x1b[?25h"));
  screen.shutdown(1);
}

// A board that hides the cursor while it draws hides it in the user's
// terminal too, and shows it again; a frame that changes neither says nothing.
TEST(ConsoleHost, TheBoardHidesAndShowsTheCursor) {
  Environment env("xterm-256color", "C.UTF-8");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  HostScreen screen(pty.slave(), pty.slave());
  ASSERT_TRUE(screen.start());
  const std::string civis = terminfo::String("civis"), cnorm = terminfo::String("cnorm");
  ASSERT_FALSE(civis.empty());
  Console console;
  console.attach_host(&screen);

  console.write("A\x1b[?25lB");
  console.refresh();
  const std::string hidden = pty.take_through(civis);
  EXPECT_TRUE(Contains(hidden, "AB"));
  EXPECT_FALSE(Contains(hidden, cnorm));

  console.write("\x1b[?25hC");
  console.refresh();
  const std::string shown = pty.take_through(cnorm);
  EXPECT_TRUE(Contains(shown, "C"));
  EXPECT_FALSE(Contains(shown, civis));

  console.write("D");
  console.refresh();
  console.write("\x1b[?25l");
  console.refresh();
  const std::string again = pty.take_through(civis);
  EXPECT_TRUE(Contains(again, "D"));
  EXPECT_FALSE(Contains(again, cnorm));
  screen.shutdown(1);
  EXPECT_NE(pty.take_through(cnorm), "") << "the cursor is shown when the terminal is given back";
}

TEST(ConsoleHost, WithoutUtf8LinesComeFromTheTerminalsSet) {
  Environment env("xterm-256color", "C");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  HostScreen screen(pty.slave(), pty.slave());
  ASSERT_TRUE(screen.start());
  EXPECT_FALSE(screen.utf8());
  Console console;
  console.attach_host(&screen);
  console.write("\xc9\xcd\x82");
  console.refresh();
  const std::string out = pty.take();
  EXPECT_TRUE(Contains(out, "\x1b(0lq\x1b(B")) << "line drawing through the terminal's own set";
  EXPECT_TRUE(Contains(out, "e"));
  EXPECT_FALSE(Contains(out, "\xe2\x95"));
  screen.shutdown(2);
  EXPECT_TRUE(Contains(pty.take(), "LANG=C.UTF-8"));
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
  console.attach_host(&screen);
  console.refresh();
  pty.take();
  auto bells = [&] {
    console.refresh();
    const std::string out = pty.take();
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
      case 0: if (pick(6) == 0) s += "\x1b[2J"; break;
      case 1: s += "\x1b[" + std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) + "H"; break;
      case 2: {
        static const char* kCodes[] = {"0", "1", "5", "30", "31", "32", "33", "34", "35", "36", "37",
                                       "40", "41", "42", "43", "44", "45", "46", "47"};
        s += "\x1b[" + std::string(kCodes[pick(19)]);
        for (int k = pick(3); k > 0; --k) s += std::string(";") + kCodes[pick(19)];
        s += "m";
        break;
      }
      case 3: s += "\x1b[K"; break;
      case 4: for (int k = 1 + pick(4); k > 0; --k) s += "\r\n"; break;
      case 5: case 6: s.append(static_cast<size_t>(1 + pick(pick(2) ? 90 : 8)), glyph()); break;
      default: for (int k = 1 + pick(30); k > 0; --k) s += glyph(); break;
    }
  }
  return s;
}

TEST_P(DrawnAsShown, WhatTheTerminalShowsIsTheDisplay) {
  Environment env(GetParam().term, GetParam().locale);
  Pty pty(kRows, kColumns);
  ASSERT_TRUE(pty.ok());
  HostScreen screen(pty.slave(), pty.slave());
  std::string reason;
  ASSERT_TRUE(screen.start(&reason)) << reason;
  Console console;
  console.attach_host(&screen);
  const int colours = terminfo::Number("colors");
  const bool bottom_right_unwritten = terminfo::Flag("am") && !terminfo::Flag("xenl");

  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* vscreen = vterm_obtain_screen(vt);
  vterm_screen_reset(vscreen, 1);
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  std::mt19937 rng(437);
  size_t sent = 0;
  for (int frame = 0; frame < 40; ++frame) {
    console.write(RandomScreens(rng, 25));
    console.refresh();
    const std::string out = pty.take();
    sent += out.size();
    vterm_input_write(vt, out.data(), out.size());
    const VirtualDisplay& d = console.display();
    std::vector<std::string> wrong;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        if (bottom_right_unwritten && r == kRows - 1 && c == kColumns - 1) continue;
        const Cell cell = d.cells[r][c];
        VTermScreenCell v{};
        vterm_screen_get_cell(vscreen, VTermPos{r, c}, &v);
        const char32_t want = cell.ch == 0 ? U' ' : kCp437Glyphs[cell.ch];
        const char32_t got = v.chars[0] == 0 ? U' ' : v.chars[0];
        if (!screen.utf8() && (want < 0x20 || want > 0x7E)) continue;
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
                          std::to_string(static_cast<unsigned>(got)) + " fg " + std::to_string(index(v.fg)) +
                          " bg " + std::to_string(index(v.bg)));
        }
      }
    }
    ASSERT_TRUE(wrong.empty()) << GetParam().term << " " << GetParam().locale << ", frame " << frame << ":\n" << ::testing::PrintToString(wrong);
  }
  EXPECT_GT(sent, 0u);
  vterm_free(vt);
  screen.shutdown(1);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DrawnAsShown,
                         ::testing::Values(HostTerminal{"xterm-256color", "C.UTF-8"}, HostTerminal{"xterm-256color", "C"},
                                           HostTerminal{"linux", "C.UTF-8"}, HostTerminal{"tmux-256color", "C.UTF-8"}),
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

TEST(ConsoleHost, FramesWhileTheLineKeepsSendingAtOnceAfterAKeyAndBeforeBlocking) {
  using namespace std::chrono_literals;
  Environment env("xterm-256color", "C.UTF-8");
  Pty pty;
  ASSERT_TRUE(pty.ok());
  HostScreen screen(pty.slave(), pty.slave());
  ASSERT_TRUE(screen.start());
  Platform p;
  p.console.attach_host(&screen);
  auto keyboard = std::make_unique<QueueKeyboard>();
  QueueKeyboard& keys = *keyboard;
  p.keyboard = std::move(keyboard);
  PipeLine line;
  p.link = &line;
  p.frames = FramePacer(1h);

  line.send("more");
  p.console.write("FIRST");
  p.idle();
  EXPECT_TRUE(Contains(pty.take(), "FIRST")) << "the first frame is due at once";
  p.console.write("SECOND");
  p.idle();
  p.received(0);
  EXPECT_FALSE(Contains(pty.take(), "SECOND")) << "within a frame, with more waiting on the line";

  keys.push("a");
  EXPECT_EQ(keys.poll_key(), "a");
  p.idle();
  EXPECT_TRUE(Contains(pty.take(), "SECOND")) << "after a key its echo is drawn at once";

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
  EXPECT_TRUE(Contains(pty.take(), "THIRD"));

  // The terminal's own wait on a line that keeps sending: the bytes waiting
  // do not end it; it draws when the frame is due and returns to read them.
  p.received(line.waiting());
  p.frames.drawn(FramePacer::Clock::now());
  p.console.write("FOURTH");
  const auto framed = std::chrono::steady_clock::now();
  p.idle(Platform::WakeOn::KeysAndLineAtFrames);
  EXPECT_GE(std::chrono::steady_clock::now() - framed, 40ms);
  EXPECT_TRUE(Contains(pty.take(), "FOURTH"));
  EXPECT_GT(line.waiting(), 0u) << "left for the main loop to read";
  screen.shutdown(1);
}

}  // namespace
}  // namespace dorvane
