/*
 * Writes usage and version texts to standard output and turns the result into an exit status, for
 * callers that parse options themselves or leave it to AnswerInfoRequest.
 */
#include "startup/program_info.h"

#include <cstdio>

namespace dorvane {

std::string VersionLine(std::string_view program) {
  std::string line(program);
  if (program != "dorvane") line += " (dorvane)";
  return line + " " + DORVANE_VERSION;
}

int PrintUsage(std::string_view usage) {
  std::fwrite(usage.data(), 1, usage.size(), stdout);
  // Flushed here so that a failed write, as on a full disk, shows in the status.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int PrintVersion(std::string_view program) { return PrintUsage(VersionLine(program) + "\n"); }

std::optional<int> AnswerInfoRequest(int argc, char** argv, std::string_view program, std::string_view usage) {
  if (argc != 2) return std::nullopt;
  std::string_view arg = argv[1];
  if (arg == "-h" || arg == "--help") return PrintUsage(usage);
  if (arg == "--version") return PrintVersion(program);
  return std::nullopt;
}

}  // namespace dorvane
