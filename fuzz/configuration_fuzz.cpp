// LoadConfiguration on any file, against the file format read straight from
// its rules: lines end at CR, at LF or at CR LF (an LF right after a CR
// belongs to its line end), Ctrl-Z or the physical end ends the file, ConfigText is the line before its
// first ";", ConfigValue the number at the start of the whole line, the 50th
// line ends the program with the limit message, and the twelve percentage
// lines are divided by 100. The number is read by its own rule too (blanks,
// tabs and line feeds skipped, sign, digits, point, fraction) and converted
// by the C library, so number-of is checked along the way.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "platform/base/run_time_error.h"
#include "startup/configuration.h"
#include "tests/support/rig.h"

using namespace dorvane;
using namespace dorvane::testing;

namespace {

constexpr size_t kLineLimit = 32767;  // a text of the system holds no more

std::vector<std::string> LinesOf(std::string_view file) {
  std::vector<std::string> lines;
  size_t end = file.find('\x1a');
  if (end != std::string_view::npos) file = file.substr(0, end);
  size_t at = 0;
  while (at < file.size()) {
    size_t stop = file.find_first_of("\r\n", at);
    if (stop == std::string_view::npos) stop = file.size();
    lines.emplace_back(file.substr(at, stop - at));
    at = stop + 1;
    if (stop < file.size() && file[stop] == '\r' && at < file.size() && file[at] == '\n') ++at;
  }
  return lines;
}

float NumberAtStart(const std::string& line) {
  size_t i = line.find_first_not_of(" \t\n");
  if (i == std::string::npos) return 0;
  size_t begin = i;
  if (line[i] == '+' || line[i] == '-') ++i;
  size_t digits = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i, ++digits;
  if (i < line.size() && line[i] == '.') {
    ++i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  return std::strtof(line.substr(begin, i - begin).c_str(), nullptr);
}

bool SameNumber(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string path = dorvane::fuzz::ScratchDirectory() + "/DORVANE.CFG";
  dorvane::fuzz::WriteFile(path, file);

  std::vector<std::string> lines = LinesOf(file);
  bool too_long = false;
  for (size_t k = 0; k < lines.size() && k < 50; ++k) too_long = too_long || lines[k].size() > kLineLimit;
  const bool too_many = lines.size() >= 50;
  if (too_many) lines.resize(50);  // the 50th is read and stored, then the program ends

  Rig rig;
  rig.s.ConfigFileName = path;
  Outcome out = rig.run([&] { LoadConfiguration(rig.s); });
  if (too_long) {
    FUZZ_CHECK(out.ending == Ending::RunTimeError || out.ending == Ending::ProgramEnd, "a line over the limit loaded");
    return 0;
  }
  const std::string screen = rig.p.console.transcript();
  if (too_many) {
    FUZZ_CHECK(out.ending == Ending::ProgramEnd, "a file of %zu lines loaded", LinesOf(file).size());
    FUZZ_CHECK(screen.find("CONFIG FILE MAXIMUM LIMIT HAS BEEN EXCEEDED!\r\n") == 0, "no limit message first");
    FUZZ_CHECK(screen.find("Returning to DOS. . .") != std::string::npos, "no exit line");
  } else {
    FUZZ_CHECK(out.ending == Ending::Returned, "a file of %zu lines did not load (ending %d, error %d)", lines.size(),
               static_cast<int>(out.ending), out.error);
    FUZZ_CHECK(screen.empty(), "loading wrote to the screen");
  }

  for (size_t k = 1; k <= 50; ++k) {
    const std::string line = k <= lines.size() ? lines[k - 1] : "";
    const std::string text = line.substr(0, line.find(';'));
    float value = NumberAtStart(line);
    const bool percentage = k >= 21 && k <= 37 && (k - 21) % 3 != 2;
    if (percentage && !too_many) value = static_cast<float>(static_cast<long double>(value) / 100);
    FUZZ_CHECK(rig.s.ConfigText(static_cast<int>(k)) == text, "ConfigText(%zu)", k);
    const float got = rig.s.ConfigValue(static_cast<int>(k));
    FUZZ_CHECK(SameNumber(got, value), "ConfigValue(%zu) is %.9g, the rules give %.9g", k, got, value);
  }
  return 0;
}
