#pragma once
// DORVANE.CFG as shipped, built into the program.
#include <string_view>

namespace dorvane {

std::string_view SampleConfiguration();

}  // namespace dorvane
