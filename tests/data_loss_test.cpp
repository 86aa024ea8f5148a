// Nothing received or stored is lost: the capture file holds every byte of
// the capture phases however the line cuts them, and what arrived before the
// line went away is on disk; a bust recording killed at any moment leaves
// each record old or new, never a mix; records the file does not hold whole
// read as no information.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "sectors/download.h"
#include "sectors/sector_file.h"
#include "sectors/viewer.h"
#include "sim/game.h"
#include "sim/options.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The game stand-in on the rig's line. Every answer is cut into chunks of
// 1 to max_chunk bytes; the bytes of the answers that the capture phases
// read (to "I", "R", "G" and the blanks, up to the game's prompt) are kept
// as `captured`. With a cut, the line goes silent once that many bytes of
// those answers have arrived.
class GameOnTheLine {
 public:
  GameOnTheLine(Rig& rig, unsigned seed, size_t max_chunk, long cut = -1)
      : game_(Options()), rng_(seed), max_chunk_(max_chunk), cut_(cut) {
    rig.line->on_write = [this](FakeLink& link, std::string_view bytes) { heard(link, std::string(bytes)); };
    deliver(*rig.line, game_.connect(), false);
  }
  std::string captured;

 private:
  static gamesim::Options Options() {
    auto parsed = gamesim::ParseOptions({"--stdio", "--tame", "--ansi", "on"});
    return parsed.options.value_or(gamesim::Options{});
  }

  void heard(FakeLink& link, const std::string& bytes) {
    if (bytes == "I") phase_ = Phase::Lists;
    if (bytes == "Q") phase_ = Phase::None;
    if (bytes == "G") phase_ = Phase::Gazetteer;
    std::string answer = game_.receive(bytes);
    deliver(link, answer, phase_ != Phase::None);
    // Blanks that reach the game after the listing's prompt are answered outside the phases.
    if (phase_ == Phase::Gazetteer && answer.find("(?=Help)?") != std::string::npos) phase_ = Phase::None;
  }

  void deliver(FakeLink& link, const std::string& answer, bool capture) {
    for (size_t at = 0; at < answer.size() && !silent_;) {
      size_t n = std::min(answer.size() - at, 1 + rng_() % max_chunk_);
      if (capture && cut_ >= 0 && static_cast<long>(captured.size() + n) >= cut_) {
        n = static_cast<size_t>(cut_) - captured.size();
        silent_ = true;
      }
      std::string chunk = answer.substr(at, n);
      if (capture) captured += chunk;
      link.arrive(chunk);
      at += n;
    }
  }

  gamesim::Game game_;
  std::mt19937 rng_;
  size_t max_chunk_;
  long cut_;
  bool silent_ = false;
  enum class Phase { None, Lists, Gazetteer } phase_ = Phase::None;
};

void TypeBoardName(Rig& rig) {
  for (char c : std::string("alpha\r")) rig.keys->push(std::string(1, c));
}

// Chunks of at most 64 bytes: phase 3 finds a prompt that a border cuts
// only while the TailBuffer cut leaves eight characters before the border,
// which chunks this short always do.
TEST(DataLoss, CaptureFileHoldsEveryByteOfThePhasesHoweverTheyAreCut) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (size_t max_chunk : {1u, 7u, 64u}) {
      TempDir dir;
      Rig rig;
      rig.s.ConfigText(1) = dir.path().string() + "/";
      GameOnTheLine game(rig, seed, max_chunk);
      TypeBoardName(rig);
      Outcome out = rig.run([&] { DownloadSectorData(rig.s); });
      ASSERT_EQ(out.ending, Ending::HandOver) << seed << "/" << max_chunk;
      ASSERT_GT(game.captured.size(), 50000u);  // the three listings
      std::string on_disk = ReadAll(dir.path() / "ALPHA.TMP");
      EXPECT_EQ(on_disk.size(), game.captured.size()) << seed << "/" << max_chunk;
      EXPECT_TRUE(on_disk == game.captured) << seed << "/" << max_chunk;
    }
  }
}

TEST(DataLoss, WhatArrivedBeforeTheLineWentAwayIsOnDisk) {
  // Cuts in phase 1, at its end, in phase 2 and deep in phase 3.
  for (long cut : {1L, 5000L, 27640L, 40000L, 60000L}) {
    TempDir dir;
    Rig rig;
    rig.s.ConfigText(1) = dir.path().string() + "/";
    GameOnTheLine game(rig, static_cast<unsigned>(cut), 64, cut);
    TypeBoardName(rig);
    std::string while_waiting;
    bool was_open = false;
    rig.later([&] {  // the function waits on a silent line: look at the file now
      while_waiting = ReadAll(dir.path() / "ALPHA.TMP");
      was_open = rig.p.channels.in_use(3);
      rig.line->gone = true;  // then the board hangs up
    });
    Outcome out = rig.run([&] { DownloadSectorData(rig.s); });
    EXPECT_EQ(out.ending, Ending::RunTimeError) << cut;  // abandoned as by Esc, and not compiled
    EXPECT_EQ(out.error, 150) << cut;
    EXPECT_TRUE(was_open) << cut;
    EXPECT_EQ(game.captured.size(), static_cast<size_t>(cut));
    EXPECT_TRUE(while_waiting == game.captured) << cut << ": " << while_waiting.size() << " bytes on disk";
    EXPECT_TRUE(ReadAll(dir.path() / "ALPHA.TMP") == game.captured) << cut;
    EXPECT_FALSE(rig.p.channels.in_use(3)) << cut;  // closed on the way out
  }
}

std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// A record with information: warps to its neighbours, a port, a note.
std::string SectorRecordBytes(int n) {
  std::string warps = "   " + std::to_string(n % 10) + "    " + std::to_string(n % 9 + 1) + "    " +
                      std::to_string(n % 7 + 1);
  return Pad("H" + std::to_string(n % 10), 2) + Pad(warps, 40) +
         Pad("     -  100  50%   -  200  60%      300  70%", 45) +
         Pad("01-01-1999 note of sector " + std::to_string(n), 60);
}

bool IsDate(std::string_view s) {
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return false;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// A child records busts on record n over and over, each with another date,
// until it is killed; the parent kills it at random moments and checks the
// whole file each time.
TEST(DataLoss, RecordBustKilledAtAnyMomentLeavesEveryRecordWhole) {
  TempDir dir;
  const fs::path path = dir.path() / "ALPHA.ZAX";
  constexpr int kRecords = 40;
  std::string before;
  for (int n = 1; n <= kRecords; ++n) before += SectorRecordBytes(n);
  std::ofstream(path, std::ios::binary) << before;

  std::mt19937 rng(7);
  int killed_while_writing = 0;
  for (int round = 0; round < 40; ++round) {
    const int n = 1 + static_cast<int>(rng() % kRecords);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      Rig rig;
      for (unsigned i = 0;; ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "%02u-%02u-%04u", i % 12 + 1, i % 28 + 1, 2000 + i % 1000);
        rig.process->date = date;
        if (rig.run([&] { RecordBust(rig.s, path.string(), n); }).ending != Ending::Returned) _exit(3);
      }
    }
    usleep(static_cast<useconds_t>(200 + rng() % 3000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: RecordBust failed";

    const std::string after = ReadAll(path);
    ASSERT_EQ(after.size(), before.size()) << "round " << round;
    for (int k = 1; k <= kRecords; ++k) {
      std::string_view was(before.data() + 147 * (k - 1), 147), now(after.data() + 147 * (k - 1), 147);
      if (k != n) {
        ASSERT_EQ(now, was) << "record " << k << " changed by a bust on record " << n;
        continue;
      }
      EXPECT_EQ(now.substr(0, 87), was.substr(0, 87)) << "round " << round;
      EXPECT_EQ(now.substr(97), was.substr(97)) << "round " << round;
      EXPECT_TRUE(IsDate(now.substr(87, 10))) << "record " << n << " holds \"" << now.substr(87, 10) << "\"";
      if (now != was) ++killed_while_writing;
    }
    before = after;
  }
  EXPECT_GT(killed_while_writing, 0);  // the child did get to write
}

TEST(DataLoss, RecordsTheFileDoesNotHoldWholeReadAsNoInformation) {
  TempDir dir;
  const fs::path path = dir.path() / "ALPHA.ZAX";
  // Two whole records, then most of a third: enough bytes for its warps and port.
  const std::string bytes = SectorRecordBytes(1) + SectorRecordBytes(2) + SectorRecordBytes(3).substr(0, 120);
  std::ofstream(path, std::ios::binary) << bytes;
  Rig rig;
  rig.s.TitleBar = std::string(80, '=');
  {
    SectorFile file(rig.s, path.string());
    EXPECT_EQ(file.records(), 2);
    for (const char* viewed : {"3", "4", "1000"}) {
      rig.take_screen_bytes();
      DisplaySector(rig.s, file, viewed);
      EXPECT_NE(rig.take_screen_bytes().find("NO INFORMATION AVAILABLE."), std::string::npos) << viewed;
    }
    rig.take_screen_bytes();
    DisplaySector(rig.s, file, "2");
    EXPECT_NE(rig.take_screen_bytes().find("Stats for Sector "), std::string::npos);
  }
  EXPECT_FALSE(RecordBust(rig.s, path.string(), 3));  // nothing written past the whole records
  EXPECT_EQ(ReadAll(path), bytes);
}

}  // namespace
}  // namespace dorvane::testing
