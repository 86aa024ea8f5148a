#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/links/zmodem_start.h"

namespace dorvane {
namespace {

const std::string kZdle(1, '\x18');
// What lrzsz's sz and rz send first: ZRQINIT and ZRINIT (rz's flags 0x23 in ZF0).
const std::string kZrqinit = "**" + kZdle + "B00000000000000\r\x8a\x11";
const std::string kZrinit = "**" + kZdle + "B0100000023be50\r\x8a\x11";

struct Watched {
  std::string text;
  ZmodemStart start = ZmodemStart::kNone;
  std::string lead;  // with what the line brings after the piece that began it
};

// The bytes through one watch in the pieces given.
Watched Watch(const std::vector<std::string>& pieces) {
  ZmodemStartWatch watch;
  Watched w;
  for (const std::string& p : pieces) {
    if (w.start != ZmodemStart::kNone) {
      w.lead += p;
      continue;
    }
    ZmodemStartWatch::Seen seen = watch.scan(p);
    w.text += seen.text;
    if (seen.start != ZmodemStart::kNone) {
      w.start = seen.start;
      w.lead = seen.lead;
    }
  }
  return w;
}

TEST(ZmodemStartWatch, CrcOfTheHeadersLrzszSends) {
  EXPECT_EQ(Crc16(std::string("\x01\x00\x00\x00\x23", 5)), 0xbe50u);
  EXPECT_EQ(Crc16(std::string("\x01\x00\x00\x00\x23\xbe\x50", 7)), 0u);  // with its own CRC: 0
}

// Wherever the reads split it, the header starts the transfer, the text
// before it is shown whole and the header with what follows goes to the program.
TEST(ZmodemStartWatch, HeaderSplitAtEveryByte) {
  const std::string before = "rz\r", after =
                                         "\x18"
                                         "data";
  const std::string all = before + kZrqinit + after;
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    Watched w = Watch({all.substr(0, cut), all.substr(cut)});
    SCOPED_TRACE(cut);
    EXPECT_EQ(w.start, ZmodemStart::kBoardSends);
    EXPECT_EQ(w.lead.substr(w.lead.find(kZdle)), all.substr(all.find(kZdle)));
    // Pads a read ended on were shown; nothing from ZDLE on ever is.
    EXPECT_TRUE(w.text == before || w.text == before + "*" || w.text == before + "**") << w.text;
  }
  Watched byte_by_byte;
  {
    std::vector<std::string> pieces;
    for (char c : all) pieces.emplace_back(1, c);
    byte_by_byte = Watch(pieces);
  }
  EXPECT_EQ(byte_by_byte.start, ZmodemStart::kBoardSends);
}

TEST(ZmodemStartWatch, WhichStart) {
  EXPECT_EQ(Watch({kZrinit}).start, ZmodemStart::kBoardReceives);
  EXPECT_EQ(Watch({kZrqinit}).start, ZmodemStart::kBoardSends);
  EXPECT_EQ(Watch({"*" + kZrqinit.substr(2)}).start, ZmodemStart::kBoardSends);  // one pad is enough
  EXPECT_EQ(Watch({"***" + kZrqinit}).text, "***");                              // extra pads are text
}

// What starts nothing is shown exactly as it came, in any split.
TEST(ZmodemStartWatch, FalseStartsAreText) {
  const std::vector<std::string> cases = {
      "chat: **B00000000000000 no ZDLE",
      "**" + kZdle + "B0000000000dead",           // bad CRC
      "**" + kZdle + "B00000000000001",           // CRC off by one bit
      "**" + kZdle + "B08000000000000",           // another header type (ZFIN's digits)
      "**" + kZdle + "A" + std::string(14, '0'),  // a binary header
      "**" + kZdle + "B00zz",
      "**" + kZdle + "B0000000000000G",
      "a * b ** c",
      "*\x18*\x18"
      "B",
  };
  for (const std::string& c : cases) {
    for (size_t cut = 0; cut <= c.size(); ++cut) {
      Watched w = Watch({c.substr(0, cut), c.substr(cut), "\r\nmore"});
      SCOPED_TRACE(testing::PrintToString(c) + " cut at " + std::to_string(cut));
      EXPECT_EQ(w.start, ZmodemStart::kNone);
      EXPECT_EQ(w.text, c + "\r\nmore");
    }
  }
}

// A false start right before a real one: the real one still counts.
TEST(ZmodemStartWatch, RealHeaderAfterABrokenOne) {
  Watched w = Watch({"**" + kZdle + "B00" + kZrqinit});
  EXPECT_EQ(w.start, ZmodemStart::kBoardSends);
  EXPECT_EQ(w.text, "**" + kZdle + "B00");
  EXPECT_EQ(w.lead, kZrqinit);
}

}  // namespace
}  // namespace dorvane
