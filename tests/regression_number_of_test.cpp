// Found by fuzz/configuration_fuzz: a number too small for a single read as
// infinity. A configuration line of many zeros after the point (a step line
// here, line 23) made its factor infinite.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/base/text.h"
#include "startup/configuration.h"
#include "tests/support/rig.h"
#include "tests/support/temp_dir.h"

namespace dorvane::testing {
namespace {

TEST(RegressionNumberOf, TooSmallIsZeroTooLargeIsInfinity) {
  const std::string zeros(60, '0');
  struct Case {
    std::string text;
    float value;
  };
  const Case cases[] = {
      {"." + zeros + "1", 0.0f},
      {"-0." + zeros + "7 ;step", -0.0f},
      {"000." + zeros + "5", 0.0f},
      {"1" + zeros, HUGE_VALF},
      {"-2" + zeros + ".5", -HUGE_VALF},
      {"0." + std::string(50, '0') + "1", 0.0f},               // below the smallest single
      {"0.0000000000000000000000000000000000000001", 1e-40f},  // a denormal still reads
  };
  for (const Case& c : cases) {
    float got = number_of(c.text);
    EXPECT_EQ(got, c.value) << c.text;
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.text;
  }
}

// The kept input has more than 49 lines: it ends with the limit message, the
// lines read so far stored.
TEST(RegressionNumberOf, FuzzInputStoresFiniteValues) {
  std::ifstream in(DORVANE_SOURCE_DIR "/fuzz/corpus/configuration/finding-underflow-reads-as-infinity",
                   std::ios::binary);
  ASSERT_TRUE(in) << "the kept fuzz input is missing";
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const TempDir dir;
  const std::string path = dir.file("DORVANE.CFG");
  std::ofstream(path, std::ios::binary) << bytes;

  Rig rig;
  rig.s.ConfigFileName = path;
  ASSERT_EQ(rig.run([&] { LoadConfiguration(rig.s); }).ending, Ending::ProgramEnd);
  for (int k = 1; k <= 50; ++k) EXPECT_TRUE(std::isfinite(static_cast<float>(rig.s.ConfigValue(k)))) << k;
  EXPECT_EQ(rig.s.ConfigValue(23), 0.0f);
}

}  // namespace
}  // namespace dorvane::testing
