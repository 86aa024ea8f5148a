#pragma once
// The configuration lines dorvane uses: what each means, how it is read,
// and whether a typed value can stand there.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"
#include "tools/config_file.h"

namespace dorvane {

enum class SettingKind {
  DataPath,       // a directory that file names are put directly behind
  WholeNumber,    // the turn floor
  YesNo,          // compared with "YES", exactly
  Percent,        // a first or final price factor, in percent
  Step,           // the factor's step after each counter-offer
  PointsPerHold,  // experience points per hold stolen: a divisor
};

struct Setting {
  int line;
  SettingKind kind;
  Text label;           // on the setup screen
  Text comment;         // behind the ";" of a line the file did not have
  Text default_value;   // in a file the setup tool creates
  int grid_row = 0;     // haggling lines: commodity 1 to 3 ...
  int grid_column = 0;  // ... and column 1 to 6 (selling first, final, step; buying the same)
};

// Every line dorvane reads, in the order the setup screen shows them.
const std::vector<Setting>& Settings();
// nullptr for a line dorvane does not use.
const Setting* SettingForLine(int line);

// A typed value checked for its line: the text to store, or why not.
struct CheckedValue {
  bool accepted = false;
  Text value;   // what goes before the ";"
  Text reason;  // why it is refused
};
CheckedValue CheckSetting(const Setting& setting, std::string_view typed);

// When dorvane would read a stored value otherwise than it looks (a "YES "
// that is not YES, a number it reads as 0, a data path without its "/"):
// what it does read. Empty when the value reads as written.
Text ReadingProblem(const Setting& setting, const Text& stored);

// A YES that dorvane reads as NO only for its form ("YES ", "yes", "Y", a
// tab before the ";"): the setup tool offers to write it as YES.
bool IsNearMissYes(const Setting& setting, const Text& stored);

// A stored value as it can be shown in one cell: tabs and other control
// characters as blanks.
Text Printable(const Text& stored);

// The file the setup tool starts from when there is none yet.
ConfigFile DefaultConfig();

}  // namespace dorvane
