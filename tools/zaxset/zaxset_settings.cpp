/*
 * Holds the table of configuration lines and judges values against it in two directions.
 * CheckSetting takes what a user typed and returns the text to store or a reason to refuse it;
 * ReadingProblem takes what a file already holds and tells how dorvane would read it. Both use the
 * same number and path checks, so a rule changed there changes both. The table is built once, on
 * first use, and also supplies the lines of a new file.
 */
#include "tools/zaxset/zaxset_settings.h"

#include <sys/stat.h>

#include <array>

namespace dorvane {
namespace {

// The last line DefaultConfig writes; a setting on a later line would be missing from a new file.
constexpr int kLastUsedLine = config_line::kPointsPerHold;

struct HaggleColumn {
  int base;  // config_line::Haggling(base, commodity) is the line
  SettingKind kind;
  const char* label;
  const char* about;
  const char* default_value;
};

// The order matters: entry column - 1 belongs to grid column 1 to 6, the first three selling and
// the last three buying.
const std::array kHaggleColumns = {
    HaggleColumn{config_line::kSellingFirstFactor, SettingKind::Percent, "first %",
                 "first asking price, percent of the port's offer", "115"},
    HaggleColumn{config_line::kSellingFinalFactor, SettingKind::Percent, "final %", "final asking price, percent",
                 "102"},
    HaggleColumn{config_line::kSellingFactorStep, SettingKind::Step, "step",
                 "factor step down after each counter-offer", "0.04"},
    HaggleColumn{config_line::kBuyingFirstFactor, SettingKind::Percent, "first %",
                 "first bid, percent of the port's price", "90"},
    HaggleColumn{config_line::kBuyingFinalFactor, SettingKind::Percent, "final %", "final bid, percent", "98"},
    HaggleColumn{config_line::kBuyingFactorStep, SettingKind::Step, "step", "factor step up after each counter-offer",
                 "0.03"},
};
const std::array<const char*, 3> kCommodities = {"Fuel Ore", "Organics", "Equipment"};

std::vector<Setting> BuildSettings() {
  std::vector<Setting> all = {
      {config_line::kDataPath, SettingKind::DataPath, "Data path of the sector files",
       "data path: directory of the sector files (.ZAX, .TMP), ending in /", "./"},
      {config_line::kTurnFloor, SettingKind::WholeNumber, "Turn floor",
       "turn floor: runs stop when turns left + 2 fall below this", "20"},
      {config_line::kSellEveryOfferedHold, SettingKind::YesNo, "Sell every hold the port asks about",
       "YES, exactly these three capitals right before the \";\", sells every hold the port asks about, whatever the trade type",
       "NO"},
      {config_line::kNeverTradeFuelOre, SettingKind::YesNo, "Never trade Fuel Ore",
       "YES, exactly these three capitals right before the \";\", never trades Fuel Ore", "NO"},
      {config_line::kNeverTradeOrganics, SettingKind::YesNo, "Never trade Organics",
       "YES, exactly these three capitals right before the \";\", never trades Organics", "NO"},
      {config_line::kNeverTradeEquipment, SettingKind::YesNo, "Never trade Equipment",
       "YES, exactly these three capitals right before the \";\", never trades Equipment", "NO"},
      {config_line::kPointsPerHold, SettingKind::PointsPerHold, "Experience points per hold stolen",
       "experience points per hold stolen", "30"},
  };
  // Three commodities by six columns give 18 settings. For c = 2 and column = 4 the entry is the
  // first buying one: label "Buying Organics, first %", default "90", grid row 2, grid column 4.
  for (int c = 1; c <= 3; ++c) {
    for (int column = 1; column <= 6; ++column) {
      const HaggleColumn& h = kHaggleColumns[static_cast<size_t>(column) - 1];
      Text trade = column <= 3 ? "selling " : "buying ";
      Text commodity = kCommodities[static_cast<size_t>(c) - 1];
      Text label = (column <= 3 ? "Selling " : "Buying ") + commodity + ", " + h.label;
      all.push_back({config_line::Haggling(h.base, c), h.kind, label, trade + commodity + ": " + h.about,
                     h.default_value, c, column});
    }
  }
  return all;
}

// The value as it looks: without the blanks and tabs around it, which
// dorvane's number reading skips before a number and stops at after it.
Text Trimmed(std::string_view s) {
  size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
  // The test for npos comes first because substr would throw on it when the text is empty or all
  // blanks.
  return first == std::string_view::npos ? Text() : Text(s.substr(first, last - first + 1));
}

// A stored value in a message, its tabs named.
Text Quoted(const Text& stored) {
  Text out = "\"";
  for (char c : stored) out += c == '\t' ? Text("<tab>") : Text(1, c);
  return out + "\"";
}

// Exactly what number-of reads whole: an optional sign, digits, an optional
// point and fraction, at least one digit.
bool IsPlainNumber(std::string_view t) {
  // "+1.5", ".5" and "5." pass; "-" and "." have no digit, and "1e3" stops at the "e" before the
  // end.
  size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  return digits > 0 && i == t.size();
}

bool IsWholeNumber(std::string_view t) {
  // Looks at the characters, not the value: "20.0" and "+20" are refused though both are plain
  // numbers.
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

CheckedValue Accept(Text value) { return {true, std::move(value), ""}; }
CheckedValue Refuse(Text reason) { return {false, "", std::move(reason)}; }

Text NotANumber(const Text& t) {
  // The message shows what number_of makes of the very text typed, so the user sees the effect of
  // the comma.
  if (t.find(',') != Text::npos)
    return "Type the number without commas: dorvane would read \"" + t + "\" as " + ltrim(text_of(number_of(t))) + ".";
  return "\"" + t + "\" is not a number.";
}

Text PathReason(const Text& path) {
  // Must come first, since back() needs a character to look at.
  if (path.empty()) return "Type a directory ending in \"/\" (./ is the one dorvane runs in).";
  if (path.back() != '/') return "The data path must end with \"/\": file names are put directly behind it.";
  // stat follows symbolic links, so a link to a directory is accepted.
  struct stat st;
  if (::stat(path.c_str(), &st) < 0) return "There is no directory " + path + ".";
  if (!S_ISDIR(st.st_mode)) return path + " is not a directory.";
  return "";
}

// The form is checked before the range, so number_of sees only text it reads whole. Percent and
// points must be above 0, while a step may be 0 but not 1. The accepted text is returned as typed,
// not rewritten from the number.
CheckedValue CheckNumber(const Setting& setting, const Text& t) {
  if (!IsPlainNumber(t)) return Refuse(NotANumber(t));
  Extended v = number_of(t);
  switch (setting.kind) {
    case SettingKind::WholeNumber:
      if (!IsWholeNumber(t)) return Refuse("The turn floor is a whole number of turns, 0 or more.");
      break;
    case SettingKind::Percent:
      if (v <= 0) return Refuse("A price factor is a percentage above 0 (115 means 115 %).");
      break;
    case SettingKind::Step:
      if (v < 0 || v >= 1) return Refuse("The step is a fraction of the price from 0 to below 1 (0.04 is 4 %).");
      break;
    case SettingKind::PointsPerHold:
      if (v <= 0) return Refuse("The points per hold must be above 0: the experience is divided by them.");
      break;
    default: break;
  }
  return Accept(t);
}

}  // namespace

const std::vector<Setting>& Settings() {
  // Built once and never changed after that, so the pointers SettingForLine hands out stay good
  // while the program runs.
  static const std::vector<Setting> all = BuildSettings();
  return all;
}

const Setting* SettingForLine(int line) {
  for (const Setting& s : Settings())
    if (s.line == line) return &s;
  return nullptr;
}

CheckedValue CheckSetting(const Setting& setting, std::string_view typed) {
  Text t = Trimmed(typed);
  // Applies to every kind, before its own check: the rest of the value would be lost to the
  // comment.
  if (t.find(';') != Text::npos) return Refuse("A value cannot hold \";\": it starts the line's comment.");
  switch (setting.kind) {
    case SettingKind::DataPath: {
      Text reason = PathReason(t);
      return reason.empty() ? Accept(t) : Refuse(reason);
    }
    case SettingKind::YesNo: {
      Text answer = upper(t);
      // Short and lower-case answers are stored as "YES", the one form dorvane counts.
      if (answer == "YES" || answer == "Y") return Accept("YES");
      if (answer == "NO" || answer == "N") return Accept("NO");
      return Refuse("Type YES or NO.");
    }
    default: return CheckNumber(setting, t);
  }
}

Text ReadingProblem(const Setting& setting, const Text& stored) {
  Text t = Trimmed(stored);
  switch (setting.kind) {
    case SettingKind::YesNo:
      // The stored text itself, untrimmed, must equal "YES", but any form of NO may have blanks
      // round it, since whatever is not YES reads as NO.
      if (stored == "YES" || upper(t) == "NO" || upper(t) == "N" || t.empty()) return "";
      if (IsNearMissYes(setting, stored))
        return "dorvane reads " + Quoted(stored) + " as NO: YES must be right before \";\". F2 mends it.";
      return "dorvane reads " + Quoted(stored) + " as NO.";
    case SettingKind::DataPath:
      if (!stored.empty() && t != stored)
        return "dorvane puts " + Quoted(stored) + " in front of file names, blanks and tabs included.";
      // An empty stored path passes here, though CheckSetting refuses one that is typed.
      return stored.empty() ? "" : PathReason(stored);
    default: {
      if (t.empty()) {
        // An empty number reads as 0, which is within range for a step or the turn floor but not
        // for a percentage or the points divisor.
        bool zero_matters = setting.kind == SettingKind::Percent || setting.kind == SettingKind::PointsPerHold;
        return zero_matters ? "It is empty: dorvane reads 0." : "";
      }
      CheckedValue checked = CheckNumber(setting, t);
      if (checked.accepted) return "";
      // A plain number that fails is out of range, as "-5" is for a percentage, and gets the rule;
      // any other text, such as "90%", gets the number dorvane makes of it.
      return IsPlainNumber(t) ? checked.reason
                              : "dorvane reads " + Quoted(t) + " as " + ltrim(text_of(number_of(stored))) + ".";
    }
  }
}

bool IsNearMissYes(const Setting& setting, const Text& stored) {
  if (setting.kind != SettingKind::YesNo || stored == "YES") return false;
  // "yes " trims and capitalises to "YES" and counts as a near miss; an exact "YES" has already
  // returned false.
  Text t = upper(Trimmed(stored));
  return t == "YES" || t == "Y";
}

Text Printable(const Text& stored) {
  Text out = stored;
  // The cast keeps bytes from 128 up, which would be negative where char is signed, from being
  // blanked. Each byte gives one byte, so the length stays the same.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return out;
}

ConfigFile DefaultConfig() {
  ConfigFile file;
  // Lines are found by position, so a number without a setting still gets a filler line; leaving
  // it out would shift every later setting.
  for (int k = 1; k <= kLastUsedLine; ++k) {
    const Setting* s = SettingForLine(k);
    file.lines.push_back(s ? s->default_value + ";" + s->comment : Text("0;unused"));
  }
  return file;
}

}  // namespace dorvane
