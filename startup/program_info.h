#pragma once
// What every program of the package answers to --help and --version.
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// "dorvane 0.6.0" for dorvane, "zaxset (dorvane) 0.6.0" for the others.
std::string VersionLine(std::string_view program);

// When the one argument asks for help (-h, --help) or the version
// (--version): the usage or the version line on standard output, and the
// exit status 0 to return. nullopt for every other command line.
std::optional<int> AnswerInfoRequest(int argc, char** argv, std::string_view program, std::string_view usage);

// The usage or the version line on standard output; the exit status.
int PrintUsage(std::string_view usage);
int PrintVersion(std::string_view program);

}  // namespace dorvane
