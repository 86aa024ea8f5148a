// File transfer's parts: a program attached to the line, lrzsz's progress
// as the box reads it, and the folder a download lands in first.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/links/line_attachment.h"
#include "platform/links/zmodem_start.h"
#include "program/file_transfer.h"
#include "program/received_files.h"
#include "program/run_loop.h"
#include "program/transfer_progress.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using testing::FakeLink;

const std::string kZfinLine = std::string(kZfin) + "\r\x8a";

// Pumps until done() holds, within a generous deadline.
bool PumpUntil(LineAttachment& a, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    a.pump(-1, 50);
  }
  return true;
}

LineProgram Shell(const std::string& script, const std::string& dir = ".") {
  return {"/bin/sh", {"sh", "-c", script}, dir};
}

TEST(LineAttachment, LeadFirstThenTheLineBothWaysAndStderrApart) {
  FakeLink line;
  line.arrive("line bytes\n");
  LineAttachment a(line, Shell("head -c 16; echo said >&2; exit 3"), "lead:");
  ASSERT_TRUE(PumpUntil(a, [&] { return a.ended(); }));
  EXPECT_EQ(line.sent, "lead:line bytes\n");  // 16 bytes came back in order
  EXPECT_EQ(a.take_progress(), "said\n");
  ASSERT_TRUE(WIFEXITED(a.status()));
  EXPECT_EQ(WEXITSTATUS(a.status()), 3);
}

TEST(LineAttachment, CancelStopsTheProgramAndSendsTheStandardCancel) {
  FakeLink line;
  LineAttachment a(line, Shell("printf started; exec cat > /dev/null"), "");
  ASSERT_TRUE(PumpUntil(a, [&] { return line.sent == "started"; }));
  a.cancel();
  EXPECT_TRUE(a.ended());
  EXPECT_TRUE(WIFSIGNALED(a.status()) && WTERMSIG(a.status()) == SIGTERM);
  EXPECT_EQ(line.sent, "started" + std::string(8, '\x18') + std::string(8, '\b'));
}

TEST(LineAttachment, ADirectoryThatIsNotThereEndsItWithAReason) {
  FakeLink line;
  LineAttachment a(line, Shell("true", "/nonexistent/dir"), "");
  ASSERT_TRUE(PumpUntil(a, [&] { return a.ended(); }));
  EXPECT_EQ(WEXITSTATUS(a.status()), 127);
  EXPECT_NE(a.take_progress().find("/nonexistent/dir"), std::string::npos);
}

// rz sends ZFIN again for every byte that is not "OO"; the board has moved on,
// so one ZFIN goes out, and what came after the end is the board's text.
TEST(LineAttachment, SessionEndSentOnceAndTheTextAfterItGivenBack) {
  FakeLink line;
  const std::string zfin = "printf '**\\030B0800000000022d\\r\\212'";
  LineAttachment a(line, Shell(zfin + "; head -c 3 > /dev/null; " + zfin + "; " + zfin), "");
  EXPECT_FALSE(a.session_ending());
  ASSERT_TRUE(PumpUntil(a, [&] { return !line.sent.empty(); }));
  EXPECT_TRUE(a.session_ending());
  line.arrive("after the transfer\r\n");
  ASSERT_TRUE(PumpUntil(a, [&] { return a.ended(); }));
  EXPECT_EQ(line.sent, kZfinLine);
  EXPECT_EQ(a.take_after_end(), "after the transfer\r\n");
}

TEST(AfterSessionEnd, TakesOffTheEndAndNothingElse) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"OOhello", "hello"},
      {kZfinLine + "\x11"
                   "OOhello",
       "hello"},
      {"*" + kZfinLine.substr(1) + kZfinLine + "text", "text"},
      {"O-K", "O-K"},
      {"plain text", "plain text"},
  };
  for (const auto& c : cases) EXPECT_EQ(AfterSessionEnd(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(TransferProgress, ReadsLrzszReports) {
  TransferProgress p;
  // As rz -vv writes it, cut anywhere.
  const std::string report =
      "rz waiting to receive.\rReceiving: big.bin\n\rBytes received:   1024/ 300000   BPS:4432370 ETA 00:07  "
      "\rBytes received: 300000/ 300000   BPS:5459319                \nReceiving: f2.txt\n"
      "\rBytes received:       3/      3   BPS:6452                  \nTransfer complete\n";
  p.feed(report.substr(0, 70));
  ASSERT_EQ(p.files().size(), 1u);
  EXPECT_EQ(p.files()[0].name, "big.bin");
  p.feed(report.substr(70, 30));
  EXPECT_EQ(p.files()[0].bytes, 1024);
  EXPECT_EQ(p.files()[0].total, 300000);
  EXPECT_EQ(p.files()[0].rate, 4432370);
  EXPECT_EQ(p.files()[0].time_left, "00:07");
  p.feed(report.substr(100));
  ASSERT_EQ(p.files().size(), 2u);
  EXPECT_EQ(p.files()[0].bytes, 300000);
  EXPECT_EQ(p.files()[0].time_left, "");
  EXPECT_EQ(p.files()[1].name, "f2.txt");
  EXPECT_EQ(p.files()[1].total, 3);
  EXPECT_TRUE(p.complete());
  EXPECT_EQ(p.last_word(), "");
}

TEST(TransferProgress, SzReportsAndAReasonForFailing) {
  TransferProgress p;
  p.feed(
      "Sending: up.bin\nBytes Sent:   4096/1048576   BPS:5333     ETA 03:15  Retry 0: Got ZCAN\n"
      "Transfer incomplete\n");
  ASSERT_EQ(p.files().size(), 1u);
  EXPECT_EQ(p.files()[0].bytes, 4096);
  EXPECT_EQ(p.files()[0].total, 1048576);
  EXPECT_EQ(p.files()[0].time_left, "03:15");
  EXPECT_FALSE(p.complete());
  EXPECT_EQ(p.last_word(), "Transfer incomplete");
  p.feed("Sending: x\nBytes Sent:      3   BPS:1578      \n");  // a last report with no total
  EXPECT_EQ(p.files()[1].bytes, 3);
  EXPECT_EQ(p.files()[1].total, -1);
}

class ReceivingFolderTest : public ::testing::Test {
 protected:
  static void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  dorvane::testing::TempDir tmp_;
  const fs::path dir = tmp_.path();
};

TEST_F(ReceivingFolderTest, KeepsUnderANewNameWhereTheNameIsTaken) {
  Put(dir / "a.txt", "was here");
  Put(dir / "a.txt.1", "also here");
  std::string folder;
  {
    ReceivingFolder f(dir.string());
    folder = f.path();
    EXPECT_EQ(fs::path(folder).parent_path(), dir);
    Put(fs::path(folder) / "a.txt", "new");
    Put(fs::path(folder) / "b.bin", "cut sho");
    EXPECT_EQ(f.size_of("a.txt"), 3);
    EXPECT_EQ(f.size_of("missing"), -1);
    EXPECT_EQ(f.size_of("../a.txt"), -1);
    EXPECT_EQ(f.keep("a.txt"), "a.txt.2");
    EXPECT_EQ(f.keep("missing"), "");
  }
  EXPECT_EQ(Get(dir / "a.txt"), "was here");
  EXPECT_EQ(Get(dir / "a.txt.1"), "also here");
  EXPECT_EQ(Get(dir / "a.txt.2"), "new");
  // What was not kept goes with the folder, and never gets a name in the data path.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(dir / "b.bin"));
}

// The main loop with no lrzsz on the PATH: a board's start is answered with
// the cancel and one message; the text before it is shown, the header not.
class WithoutLrzsz : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* path = getenv("PATH")) saved_ = path;
    setenv("PATH", "/nonexistent", 1);
  }
  void TearDown() override { setenv("PATH", saved_.c_str(), 1); }
  std::string saved_;
};

TEST_F(WithoutLrzsz, AStartIsCancelledToldOnceAndTheTerminalGoesOn) {
  const std::string zdle(1, '\x18');
  const struct {
    std::string header, missing;
  } cases[] = {
      {"**" + zdle + "B00000000000000\r\x8a\x11", "no rz on the PATH"},  // the board sends
      {"**" + zdle + "B0100000023be50\r\x8a\x11", "no sz on the PATH"},  // the board's rz waits
  };
  for (const auto& c : cases) {
    testing::Rig rig;
    rig.line->arrive("hello *");
    rig.line->arrive(c.header.substr(1, 6));
    rig.line->arrive(c.header.substr(7));
    rig.later([&] { rig.keys->push("k"); });
    EXPECT_EQ(rig.run([&] { RunMainLoop(rig.s, false); }).ending, testing::Ending::Deadlock);
    const std::string screen = rig.take_screen_bytes();
    // The pad a read ended on was shown; the one read with ZDLE behind it never is.
    EXPECT_NE(screen.find("hello *"), std::string::npos);
    EXPECT_EQ(screen.find("hello **"), std::string::npos);
    EXPECT_EQ(screen.find(zdle), std::string::npos) << "the header was drawn";
    EXPECT_NE(screen.find("File transfer needs lrzsz: " + c.missing), std::string::npos) << screen;
    EXPECT_EQ(rig.sent, std::string(kTransferCancel) + "k");
  }
}

// Alt-T on a line that would change what is written (telnet without our
// BINARY): XMODEM and YMODEM, which cannot escape, are refused before any
// name is asked and with nothing sent; ZMODEM and downloads go on as ever.
TEST(TransferMenu, UploadsThatCannotEscapeAreRefusedWhereTheLineWouldChangeThem) {
  const struct {
    std::string way, protocol;
    bool transparent;
    std::string shown;  // "" for the refusal
  } cases[] = {
      {"U", "Y", false, ""},
      {"U", "X", false, ""},
      {"U", "Z", false, "Files to send:"},
      {"U", "Y", true, "Files to send:"},
      {"U", "X", true, "Files to send:"},
      {"D", "X", false, "Receive as:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way + c.protocol + (c.transparent ? " binary" : " not binary"));
    testing::Rig rig;
    rig.line->transparent = c.transparent;
    rig.keys->push(c.way);
    rig.keys->push(c.protocol);
    const testing::Ending ending = rig.run([&] { FileTransferMenu(rig.s); }).ending;
    const std::string screen = rig.take_screen_bytes();
    const std::string refusal = std::string(c.protocol == "X" ? "XMODEM" : "YMODEM") +
                                ": nothing sent: telnet without BINARY would change the file; use ZMODEM";
    if (c.shown.empty()) {
      EXPECT_EQ(ending, testing::Ending::ResumeMainLoop);
      EXPECT_NE(screen.find(refusal), std::string::npos) << screen;
      EXPECT_EQ(screen.find("Files to send:"), std::string::npos);
    } else {
      // Waiting in the field for the names.
      EXPECT_EQ(ending, testing::Ending::Deadlock);
      EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
      EXPECT_EQ(screen.find("nothing sent"), std::string::npos);
    }
    EXPECT_EQ(rig.sent, "");
  }
}

}  // namespace
}  // namespace dorvane
