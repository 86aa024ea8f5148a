/*
 * Drives DownloadSectorData against a scripted game on a fake line and compares the bytes sent,
 * the capture file and the way the run ended. The game answers from inside the line's write hook,
 * so a test fills in its script and queues its keystrokes before it calls rig.run. Esc and the
 * moves out of the name prompt are checked for what they leave behind: the pending key, the
 * channel, the file. The last tests call AppendToTailBuffer directly, because phase 3 depends on
 * it to recognise a prompt that arrives in two chunks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "sectors/download.h"
#include "sectors/tail_buffer.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

// A file that cannot be opened reads as an empty string, so emptiness alone does not prove that
// the file exists.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The game compares whole writes, so it enters data mode only when these six bytes go out in a
// single write.
const std::string kDataMode = std::string("\x02") + "ZDATA";

// The game as the download sees it: the computer for the setting switch,
// the data mode and the three listings, each answer a list of chunks.
struct ScriptedGame {
  // Only the last chunk of phases 1 and 2 holds a colon, which is what ends those phases. Phase 3
  // ends at "(?=Help)?", here cut between its last two chunks.
  std::vector<std::string> phase1 = {"\r\nSECTOR LIST 1 2 3", " 4 5\r\nEND LIST:"};
  std::vector<std::string> phase2 = {"\r\nPORT 1 B", "SB\r\nPORT 2 SSB\r\n", "END PORTS:"};
  std::vector<std::string> phase3 = {"\r\nWARP 1 2 3\r\n[PAUSE]", "\r\nWARP 2 1\r\n", "WARP 3 1\r\n",
                                     "\r\nCommand [TL=00:00:00]:[1] (?=He", "lp)? "};
  std::vector<std::string> after_pause;  // sent on the first blank
  bool in_computer = false, setting_on = true, in_data_mode = false;
  int blanks = 0;
  std::function<void()> on_r;  // the moment "R" arrives

  // The hook keeps a pointer to this object, so the game must stay in place and alive while the
  // line is written to.
  void attach(FakeLink& line) {
    line.on_write = [this](FakeLink& l, std::string_view bytes) { answer(l, std::string(bytes)); };
  }

  // The state decides what a key means, and the data mode is tested before the computer. In
  // "IRQQG" the first Q leaves the data mode, the second leaves the computer, and G then starts
  // the listing.
  void answer(FakeLink& l, const std::string& b) {
    if (b == kDataMode) {
      in_data_mode = true;
      l.arrive("\r\nDATA MODE:");
    } else if (in_data_mode && b == "I") {
      for (auto& c : phase1) l.arrive(c);
    } else if (in_data_mode && b == "R") {
      // Runs before any phase 2 chunk arrives, so the callback sees the capture as phase 1 left
      // it.
      if (on_r) on_r();
      for (auto& c : phase2) l.arrive(c);
    } else if (in_data_mode && b == "Q") {
      in_data_mode = false;
      l.arrive("\r\n(?=Help) ?");
    } else if (b == "C") {
      in_computer = true;
      l.arrive("\r\nComputer activated\r\n");
      l.arrive("Computer command [TL=00:00:00]:[1] (?=Help) ?");
    } else if (in_computer && b == "N") {
      setting_on = !setting_on;
      l.arrive(std::string("\r\nANSI graphics now ") + (setting_on ? "ON" : "OFF") + "\r\n");
      l.arrive("Computer command [TL=00:00:00]:[1] (?=Help) ?");
    } else if (in_computer && b == "Q") {
      in_computer = false;
      l.arrive("\r\nCommand [TL=00:00:00]:[1] (?=Help)? ");
    } else if (b == "G") {
      for (auto& c : phase3) l.arrive(c);
    } else if (b == " ") {
      // Later blanks are counted but get no answer, so the listing goes out once however many
      // blanks follow.
      if (blanks++ == 0)
        for (auto& c : after_pause) l.arrive(c);
    } else if (b == "D") {
      l.arrive("\r\nSector  : 1 in The Sphere\r\nCommand [TL=00:00:00]:[1] (?=Help)? ");
    }
  }
};

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash is needed because file names are appended to this text as they stand.
    rig.s.ConfigText(1) = dir_.string() + "/";
    game.attach(*rig.line);
  }

  void Keys(const std::string& typed) {
    for (char c : typed) rig.keys->push(std::string(1, c));
  }
  std::string Capture() { return ReadAll(dir_ / "ALPHA.TMP"); }

  static std::string Join(const std::vector<std::string>& chunks) {
    std::string all;
    for (auto& c : chunks) all += c;
    return all;
  }

  Rig rig;
  ScriptedGame game;
  const TempDir temp_;
  // Initialised from temp_, so it has to be declared after it.
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(Download, CapturesEveryPhaseChunkAndHandsOver) {
  game.phase3 = {"\r\nWARP 1 2 3\r\n[PAU", "SE]"};
  // With "[PAUSE]" complete after "SE]", that chunk and the next three each draw a blank, four in
  // all. The fifth, "lp)? ", completes the prompt and draws none.
  game.after_pause = {"\r\nWARP 2 1\r\n", "WARP 3 1\r\n", "\r\nCommand [TL=00:00:00]:[1] (?=He", "lp)? "};
  std::string phase1_on_disk;
  game.on_r = [&] { phase1_on_disk = Capture(); };
  rig.process->tail = "  1 2400 ";
  std::ofstream(dir_ / "ALPHA.TMP") << "an older capture, longer than this one will be ............";
  Keys("alpha\r");
  Outcome out = rig.run([&] { DownloadSectorData(rig.s); });

  ASSERT_EQ(out.ending, Ending::HandOver);
  // The tail loses its leading blanks but keeps the trailing one, which separates it from the
  // path.
  EXPECT_EQ(out.command, "ZAXCON.EXE ::1 2400 " + rig.s.ConfigText(1) + "ALPHA");
  EXPECT_EQ(Capture(), Join(game.phase1) + Join(game.phase2) + Join(game.phase3) + Join(game.after_pause));
  // Phase 1 was on disk before "R" went out: nothing is held back.
  EXPECT_EQ(phase1_on_disk, Join(game.phase1));
  // "[PAUSE]" cut by a border is found; a blank follows each chunk while it
  // stays in the tail, none after the chunk that completes the prompt.
  EXPECT_EQ(rig.sent,
            "CNQ"
            "C" +
                kDataMode + "IRQQG" + "    " +
                "CNQ"
                "D");
  EXPECT_EQ(rig.s.SectorFileName, "ALPHA");
  // The name stays recorded although the channel itself is free again.
  EXPECT_EQ(rig.s.FilesInUse[3], rig.s.ConfigText(1) + "ALPHA.TMP");
  EXPECT_EQ(rig.p.channels.free_channel(), 3);  // closed before the hand-over
  // The first "CNQ" turned the setting off and the second turned it back on.
  EXPECT_TRUE(game.setting_on);
  // Every chunk is echoed too.
  EXPECT_NE(rig.p.console.transcript().find(Join(game.phase2)), std::string::npos);
}

TEST_F(Download, PhaseBordersAreTheFirstChunkWithAColon) {
  // The colon ends the phase but does not cut the chunk: the "B" behind it is captured too.
  game.phase1 = {"A:B"};  // the very first chunk: "R" at once
  game.phase2 = {"no colon here", "still none\r\n", "there:"};
  game.phase3 = {"(?=Help)?"};
  Keys("alpha\r");
  Outcome out = rig.run([&] { DownloadSectorData(rig.s); });
  ASSERT_EQ(out.ending, Ending::HandOver);
  EXPECT_EQ(Capture(), "A:Bno colon herestill none\r\nthere:(?=Help)?");
  EXPECT_EQ(rig.sent, "CNQC" + kDataMode + "IRQQGCNQD");
}

TEST_F(Download, ALeftoverTailDoesNotEndTheNextDownload) {
  // Holds both prompts. If it survived into phase 3, the first chunk would already seem to end the
  // listing, and the second would be missing from the capture.
  rig.s.TailBuffer = "(?=Help)?[PAUSE]";
  game.phase3 = {"WARP 1 2\r\n", "(?=Help)?"};
  Keys("alpha\r");
  Outcome out = rig.run([&] { DownloadSectorData(rig.s); });
  ASSERT_EQ(out.ending, Ending::HandOver);
  EXPECT_EQ(rig.sent, "CNQC" + kDataMode + "IRQQGCNQD");  // no blank, both chunks read
  // 19 is the length of both chunks, 10 and 9 characters.
  EXPECT_EQ(Capture().substr(Capture().size() - 19), "WARP 1 2\r\n(?=Help)?");
}

TEST_F(Download, EscInAPhaseClosesTheFileAndSendsNothingMore) {
  for (int phase = 1; phase <= 3; ++phase) {
    Rig r;
    r.s.EscPrefix = "\x1b[";
    r.s.ConfigText(1) = rig.s.ConfigText(1);
    ScriptedGame g;
    // The phase under test gets a script that never completes it, so the download is still waiting
    // when Esc comes. The earlier phases end on their first chunk.
    g.phase1 = phase == 1 ? std::vector<std::string>{"no colon"} : std::vector<std::string>{"x:"};
    g.phase2 = phase == 2 ? std::vector<std::string>{"no colon"} : std::vector<std::string>{"y:"};
    g.phase3 = {"[PAUSE]"};
    g.attach(*r.line);
    for (char c : std::string("alpha\r")) r.keys->push(std::string(1, c));
    r.later([&] { r.keys->push("q"); });  // other keys are dropped
    r.later([&] { r.keys->push("\x1b"); });
    Outcome out = r.run([&] { DownloadSectorData(r.s); });
    EXPECT_EQ(out.ending, Ending::ResumeMainLoop) << phase;
    EXPECT_EQ(r.s.PendingKey, "\x1b") << phase;
    EXPECT_EQ(r.p.channels.free_channel(), 3) << phase;
    // Esc skips the closing "CNQ", so the setting stays as the first one left it.
    EXPECT_FALSE(g.setting_on) << phase;
    std::string expected_sent = "CNQC" + kDataMode + "I";
    if (phase >= 2) expected_sent += "R";
    // The one chunk of phase 3 is "[PAUSE]", which accounts for the single blank.
    if (phase == 3) expected_sent += "QQG ";
    EXPECT_EQ(r.sent, expected_sent) << phase;
    std::string expected_capture = phase == 1 ? "no colon" : phase == 2 ? "x:no colon" : "x:y:[PAUSE]";
    EXPECT_EQ(Capture(), expected_capture) << phase;
  }
}

TEST_F(Download, EscInAPromptWaitClosesTheEmptiedFile) {
  std::ofstream(dir_ / "ALPHA.TMP") << "old";
  // Replaces the hook from SetUp. Writes still reach the game except while the bytes sent stand at
  // "CNQC", the second visit to the computer.
  rig.line->on_write = [&](FakeLink& l, std::string_view b) {
    if (rig.sent == "CNQC") return;  // the computer never answers: Esc
    game.answer(l, std::string(b));
  };
  Keys("alpha\r");
  rig.later([&] { rig.keys->push("\x1b"); });
  Outcome out = rig.run([&] { DownloadSectorData(rig.s); });
  // Esc while waiting for a prompt ends as a run-time error, unlike Esc inside a phase, which
  // resumes the main loop with the key pending.
  EXPECT_EQ(out.ending, Ending::RunTimeError);
  EXPECT_EQ(out.error, 150);
  EXPECT_EQ(rig.p.channels.free_channel(), 3);
  // Checked separately because Capture() would also return "" for a file that is not there.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "ALPHA.TMP"));
  EXPECT_EQ(Capture(), "");
}

TEST_F(Download, NamesThatEndTheFunctionBeforeAnythingIsOpened) {
  struct Case {
    const char* keys;
    Ending ending;
    const char* pending;
  };
  const Case cases[] = {
      {"\r", Ending::ShowMainScreen, "\r"},
      {"\x1b", Ending::ShowMainScreen, "\x1b"},
      {"ab2\r", Ending::ResumeMainLoop, "\r"},
  };
  for (const Case& c : cases) {
    Rig r;
    r.s.EscPrefix = "\x1b[";
    r.s.ConfigText(1) = rig.s.ConfigText(1);
    // A marker: the ways out to the main screen clear this entry, while the name with a digit
    // leaves it alone.
    r.s.FilesInUse[3] = "old";
    for (const char* k = c.keys; *k; ++k) r.keys->push(std::string(1, *k));
    Outcome out = r.run([&] { DownloadSectorData(r.s); });
    EXPECT_EQ(out.ending, c.ending) << c.keys;
    EXPECT_EQ(r.s.PendingKey, c.pending) << c.keys;
    EXPECT_EQ(r.sent, "") << c.keys;
    EXPECT_EQ(r.p.channels.free_channel(), 3) << c.keys;
    EXPECT_EQ(r.s.FilesInUse[3], c.ending == Ending::ShowMainScreen ? "" : "old") << c.keys;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// A data path that does not exist yet: the first download makes it and
// hands over as into any folder. One that cannot be made (a file in the
// way) is an error screen naming the capture, before anything is sent.
TEST_F(Download, AMissingDataPathIsMadeByTheFirstDownload) {
  // Two levels are missing, so both folders have to be made.
  rig.s.ConfigText(1) = (dir_ / "new" / "data").string() + "/";
  game.phase3 = {"(?=Help)?"};
  Keys("alpha\r");
  Outcome out = rig.run([&] { DownloadSectorData(rig.s); });
  ASSERT_EQ(out.ending, Ending::HandOver);
  EXPECT_EQ(out.command, "ZAXCON.EXE ::/dev/null 2400 " + rig.s.ConfigText(1) + "ALPHA");
  EXPECT_EQ(ReadAll(dir_ / "new" / "data" / "ALPHA.TMP"), Join(game.phase1) + Join(game.phase2) + "(?=Help)?");

  std::ofstream(dir_ / "plain") << "a file, not a folder";
  Rig r;
  r.s.EscPrefix = "\x1b[";
  r.s.ConfigText(1) = (dir_ / "plain" / "data").string() + "/";
  for (char c : std::string("alpha\r")) r.keys->push(std::string(1, c));
  out = r.run([&] { DownloadSectorData(r.s); });
  EXPECT_EQ(out.ending, Ending::RunTimeError);
  EXPECT_EQ(out.error, 76);
  // The entry is set before the open fails, which is how the error can name the capture.
  EXPECT_EQ(r.s.FilesInUse[3], r.s.ConfigText(1) + "ALPHA.TMP");
  EXPECT_EQ(r.sent, "");
  EXPECT_EQ(r.p.channels.free_channel(), 3);
  EXPECT_EQ(ReadAll(dir_ / "plain"), "a file, not a folder");
}

TEST(TailBuffer, CutAndAppend) {
  struct Case {
    size_t tail, chunk;
    size_t kept;  // characters of the old tail left before the chunk
  };
  // Up to 255 characters together nothing is cut. Beyond that the oldest 128 go: 200 + 60 leaves
  // 72. If that would leave fewer than 8, or still more than 255 in total as with 400 + 10, just
  // the last 8 stay, or all of a shorter tail. Eight is one less than the length of "(?=Help)?",
  // the most of it that can precede a border. The chunk itself is never cut, so 0 + 300 ends above
  // 255.
  const Case cases[] = {
      {200, 60, 72},                  // the first 128 dropped
      {195, 60, 195},                 // 255 exactly: no cut
      {255, 1, 127},  {128, 200, 8},  // never below what a split prompt needs
      {130, 126, 8},  {100, 200, 8},  // too short to drop 128: what a split prompt needs stays
      {0, 300, 0},    {400, 10, 8},   // grown by a long chunk: bounded again
  };
  for (const Case& c : cases) {
    std::string tail;
    // Running letters show which end of the old tail was kept, and '#' sets the chunk apart.
    for (size_t i = 0; i < c.tail; ++i) tail += static_cast<char>('a' + i % 26);
    std::string chunk(c.chunk, '#');
    std::string expected = tail.substr(tail.size() - c.kept) + chunk;
    AppendToTailBuffer(tail, chunk);
    EXPECT_EQ(tail, expected) << c.tail << "+" << c.chunk;
  }
}

TEST(TailBuffer, APromptSplitByTheBorderSurvivesTheCut) {
  // With the 126 characters appended below the total is 256, one over the limit. Dropping 128
  // would leave just "lp"; the eight that are kept, "x(?=Help", still hold the whole first part.
  std::string tail = std::string(123, 'x') + "(?=Help";  // 130 characters
  AppendToTailBuffer(tail, ")?" + std::string(124, ' '));
  EXPECT_NE(tail.find("(?=Help)?"), std::string::npos);
}

}  // namespace
}  // namespace dorvane::testing
