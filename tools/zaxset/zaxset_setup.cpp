/*
 * Lets a user change the settings of one configuration file on a text screen and writes the result
 * back. RunSetup reads the file or takes the defaults, then loops: Draw repaints the whole screen
 * from the Setup struct, one key is read, and its handler changes that struct or leaves. Handlers
 * report through Tell, and the message shows at the next Draw. PlaceOf maps a table index to a
 * screen position, and both drawing and arrow movement rely on it. Edits stay in memory until
 * Save, and a failed write keeps the screen open.
 */
#include "tools/zaxset/zaxset_setup.h"

#include <algorithm>

#include "dialogue/field_editor.h"
#include "platform/base/extended_keys.h"
#include "startup/macro_file.h"
#include "terminal/key_wait.h"
#include "tools/zaxset/zaxset_host.h"
#include "tools/zaxset/zaxset_macros.h"
#include "tools/zaxset/zaxset_settings.h"

namespace dorvane {
namespace {

// Screen rows.
constexpr int kFileRow = 4, kFirstSettingRow = 5, kGridHeadRow = 13, kFirstGridRow = 15;
constexpr int kNoticeRow = 19, kAboutRow = 21, kBarRow = 23, kMessageRow = 24;  // notices: rows 19 and 20
constexpr int kFieldColumn = 14;                                                // behind "New value:" on the blue bar
// A general row fills the 76 columns inside the frame: 2 + 38 for the label + 2 + 1 + 32 + 1. A
// grid row does too: 14 + 6 × (1 + 8 + 1) + 2. Widening either value means narrowing something
// else.
constexpr size_t kValueWidth = 32, kCellWidth = 8;

const Text kUp = ExtendedKey(scan::kUp), kDown = ExtendedKey(scan::kDown), kLeft = ExtendedKey(scan::kLeft),
           kRight = ExtendedKey(scan::kRight), kHome = ExtendedKey(scan::kHome), kEnd = ExtendedKey(scan::kEnd),
           kF2 = ExtendedKey(scan::kF2), kF3 = ExtendedKey(scan::kF3), kF10 = ExtendedKey(scan::kF10);
const Text kEnter = "\r", kEsc = "\x1b", kTab = "\t";

struct Setup {
  Text path;
  ConfigFile file;
  std::optional<Text> on_disk;  // the file's bytes as read; none when there was no file
  // Made by ConfigBytes after parsing, not copied from on_disk, so a difference that comes from
  // parsing and rewriting alone does not count as a user's change.
  Text start_bytes;             // what the screen started from, to tell whether anything changed
  std::vector<Text> notices;
  size_t selected = 0;  // index into Settings()
  Text message;
  bool message_is_error = false;
};

const Setting& Selected(const Setup& setup) { return Settings()[setup.selected]; }

// Row and column of a setting on the screen: the general lines one to a row
// (column 1), the haggling lines in a grid of three commodities by six.
struct Place {
  int row, column;
};
// General settings use their table index as the row offset, so they must stand first in
// Settings(): index 2 lands on row 7. Rows 5 to 11 are free for them, as row 12 holds the rule,
// which leaves room for seven. A grid setting with grid_row 3 lands on row 17.
Place PlaceOf(size_t i) {
  const Setting& st = Settings()[i];
  if (st.grid_row > 0) return {kFirstGridRow + st.grid_row - 1, st.grid_column};
  return {kFirstSettingRow + static_cast<int>(i), 1};
}

std::optional<size_t> SettingAt(Place want) {
  for (size_t i = 0; i < Settings().size(); ++i) {
    Place p = PlaceOf(i);
    if (p.row == want.row && p.column == want.column) return i;
  }
  return std::nullopt;
}

// The arrows: up and down keep the column where the row has it.
size_t Moved(size_t from, const Text& key) {
  // A key that is no movement key gives back from, so RunSetup can pass on whatever it does not
  // handle.
  Place p = PlaceOf(from);
  int lowest = kFirstSettingRow, highest = kFirstGridRow + 2;
  if (key == kLeft) return SettingAt({p.row, p.column - 1}).value_or(from);
  if (key == kRight) return SettingAt({p.row, p.column + 1}).value_or(from);
  if (key == kHome) return 0;
  if (key == kEnd) return Settings().size() - 1;
  if (key == kTab) return (from + 1) % Settings().size();
  int step = key == kUp ? -1 : key == kDown ? 1 : 0;
  if (step == 0) return from;
  // Rows without a setting are stepped over. Up from row 15, column 4 passes rows 14 to 12 and, in
  // a one-column row, tries columns 4, 3 and 2 before it takes 1. The column is not remembered, so
  // going down again leads to column 1.
  for (int row = p.row + step; row >= lowest && row <= highest; row += step) {
    for (int column = p.column; column >= 1; --column)
      if (auto i = SettingAt({row, column})) return *i;
  }
  return from;
}

// width must be at least 3 for the dots. At width 32 a 40-character value becomes "..." and its
// last 29 characters.
Text Shown(const Text& stored, size_t width) {
  Text value = Printable(stored);  // a tab would move the cursor across the table
  if (value.size() <= width) return value;
  return "..." + value.substr(value.size() - (width - 3));  // a long path: its end tells most
}

// Selection is tested first, so a selected value with a problem is not red here; Draw turns the
// row of About red instead.
Text ValueColour(const Session& s, const Setup& setup, size_t i) {
  const Setting& st = Settings()[i];
  if (i == setup.selected) return s.EscPrefix + "1;37;44m";
  if (!ReadingProblem(st, setup.file.value(st.line)).empty()) return s.EscPrefix + "0;31;47m";
  return s.EscPrefix + "0;34;47m";
}

Text GeneralRow(const Session& s, const Setup& setup, size_t i) {
  const Setting& st = Settings()[i];
  Text value = Shown(setup.file.value(st.line), kValueWidth);
  return Framed(s, s.EscPrefix + "0;30;47m" + "  " + Fit(st.label, 38) + "  " + ValueColour(s, setup, i) + " " +
                       Fit(value, kValueWidth) + " ");
}

Text Centred(const Text& text, size_t width) {
  // text must not be longer than width, since the subtraction is unsigned. "Selling" in 30 columns
  // gets 11 blanks in front, and Fit adds the other 12 behind.
  size_t left = (width - text.size()) / 2;
  return Fit(repeat_char(static_cast<long>(left), ' ') + text, width);
}

Text RightAligned(const Text& text, size_t width) {
  Text t = text.substr(0, width);
  return repeat_char(static_cast<long>(width - t.size()), ' ') + t;
}

Text GridRow(const Session& s, const Setup& setup, int commodity) {
  static const char* names[] = {"Fuel Ore", "Organics", "Equipment"};
  Text row = s.EscPrefix + "0;30;47m" + "  " + Fit(names[commodity - 1], 12);
  for (int column = 1; column <= 6; ++column) {
    // Dereferenced without a test: Settings() has to hold an entry for each of the 18 grid cells.
    size_t i = *SettingAt({kFirstGridRow + commodity - 1, column});
    row += ValueColour(s, setup, i) + " " +
           RightAligned(ltrim(rtrim(Shown(setup.file.value(Settings()[i].line), 64))), kCellWidth) + " ";
  }
  return Framed(s, row + s.EscPrefix + "0;30;47m" + "  ");
}

Text GridHeads(const Session& s) {
  Text first = repeat_char(14, ' ') + Centred("Selling", 30) + Centred("Buying", 30) + "  ";
  Text second = repeat_char(14, ' ');
  for (const char* head : {"first %", "final %", "step", "first %", "final %", "step"})
    second += " " + RightAligned(head, kCellWidth) + " ";
  return At(s, kGridHeadRow, 1) + Framed(s, s.EscPrefix + "1;30;47m" + first) + At(s, kGridHeadRow + 1, 1) +
         Framed(s, s.EscPrefix + "0;30;47m" + second + "  ");
}

// A black row below the panel, columns 1 to 79.
void WriteLine(Session& s, int row, const Text& colour, const Text& text) {
  // Stopping at column 79 keeps the text out of the screen's last cell, where a full row 24 could
  // scroll the display.
  s.Write(At(s, row, 1) + s.EscPrefix + colour + Fit(text, 79));
}

Text About(const Setup& setup) {
  const Setting& st = Selected(setup);
  Text problem = ReadingProblem(st, setup.file.value(st.line));
  return "Line " + std::to_string(st.line) + ": " + (problem.empty() ? st.comment : problem);
}

void WriteBarText(Session& s, const Text& text) {
  s.Write(At(s, kBarRow, 1) + BlueBar(s) + At(s, kBarRow, 3) + s.EscPrefix + "1;37;44m" + text);
}

// Clears and repaints everything from setup, so handlers may write over the bar or the message row
// without restoring them.
void Draw(Session& s, const Setup& setup) {
  const Text& E = s.EscPrefix;
  s.Write(E + "0;37;40m" + E + "2J" + At(s, 1, 1) + s.TitleBar);
  s.Write(At(s, 2, 1) + TopEdge(s));
  s.Write(At(s, 3, 1) + PanelHeading(s, "Setup  Dorvane"));
  s.Write(At(s, kFileRow, 1) + Framed(s, E + "0;30;47m" + Fit("  Configuration file: " + Shown(setup.path, 52), 76)));
  for (size_t i = 0; i < Settings().size(); ++i)
    if (Settings()[i].grid_row == 0) s.Write(At(s, PlaceOf(i).row, 1) + GeneralRow(s, setup, i));
  s.Write(At(s, kGridHeadRow - 1, 1) + PanelRule(s));
  s.Write(GridHeads(s));
  for (int c = 1; c <= 3; ++c) s.Write(At(s, kFirstGridRow + c - 1, 1) + GridRow(s, setup, c));
  s.Write(At(s, kFirstGridRow + 3, 1) + BottomEdge(s));
  Text more;
  // The first notice has row 19 to itself; the others share row 20, where WriteLine cuts what goes
  // past column 79. The order in which NoteTheFile adds them therefore matters.
  for (size_t i = 1; i < setup.notices.size(); ++i) more += (more.empty() ? "" : " ") + setup.notices[i];
  WriteLine(s, kNoticeRow, "1;33;40m", setup.notices.empty() ? "" : setup.notices[0]);
  WriteLine(s, kNoticeRow + 1, "1;33;40m", more);
  bool problem = !ReadingProblem(Selected(setup), setup.file.value(Selected(setup).line)).empty();
  WriteLine(s, kAboutRow, problem ? "1;31;40m" : "0;37;40m", About(setup));
  WriteBarText(s, "Arrows choose  Enter changes  F3 macros  F10 saves, leaves  Esc leaves unsaved");
  WriteLine(s, kMessageRow, setup.message_is_error ? "1;31;40m" : "1;32;40m", setup.message);
}

void Tell(Setup& setup, Text message, bool is_error = false) {
  setup.message = std::move(message);
  setup.message_is_error = is_error;
}

size_t FieldWidth(const Setting& st) {
  switch (st.kind) {
    case SettingKind::DataPath: return static_cast<size_t>(79 - kFieldColumn);
    case SettingKind::YesNo: return 3;
    default: return 10;
  }
}

// EditField leaves the typed text in s.MatchedText and the key that ended it in s.PendingKey; both
// are read here. CheckSetting then decides, and its checked.value, not the raw text, goes into the
// file in memory.
void ChangeSelected(Session& s, Setup& setup) {
  const Setting& st = Selected(setup);
  WriteBarText(s, "New value:");
  WriteLine(s, kMessageRow, "0;37;40m",
            st.label + " is now \"" + Shown(setup.file.value(st.line), 30) + "\". Enter alone keeps it.");
  EditField(s, kBarRow, kFieldColumn, static_cast<int>(FieldWidth(st)));
  bool cancelled = s.PendingKey == kEsc;
  s.PendingKey.clear();  // the key that ended the field belongs to the field
  // Blank input counts as no change, so a setting cannot be emptied by typing blanks.
  if (cancelled || ltrim(rtrim(s.MatchedText)).empty()) return Tell(setup, st.label + ": not changed.");
  CheckedValue checked = CheckSetting(st, s.MatchedText);
  if (!checked.accepted) return Tell(setup, "Not changed: " + checked.reason, true);
  setup.file.set_value(st.line, checked.value, st.comment);
  Tell(setup, st.label + ": " + checked.value + " (F10 saves).");
}

bool Changed(const Setup& setup) { return ConfigBytes(setup.file) != setup.start_bytes; }

// Esc with changes made asks first: a slip of the finger must not lose them.
bool ConfirmLeaving(Session& s, Setup& setup) {
  if (!Changed(setup)) return true;
  WriteLine(s, kMessageRow, "1;33;40m", "Leave without saving your changes? Y leaves, any other key stays.");
  Text key = WaitForKey(s);
  if (key == "y" || key == "Y") return true;
  Tell(setup, "Nothing was left; F10 saves.");
  return false;
}

// True means the file holds the screen's values, whether written now or equal before. With no file
// on disk the write is always tried, so F10 creates one even from untouched defaults. A failed
// write leaves the values in setup, and the user can try again.
bool Save(Setup& setup) {
  Text bytes = ConfigBytes(setup.file);
  if (setup.on_disk && *setup.on_disk == bytes) return true;  // nothing to write
  try {
    WriteFileAtomically(setup.path, bytes);
    return true;
  } catch (const ConfigFileError& e) {
    Tell(setup, Text("Not saved: ") + e.what(), true);
    return false;
  }
}

// The lines whose YES dorvane reads as NO for its form alone.
std::vector<int> NearMisses(const Setup& setup) {
  std::vector<int> lines;
  for (const Setting& st : Settings())
    if (IsNearMissYes(st, setup.file.value(st.line))) lines.push_back(st.line);
  return lines;
}

// {4} gives "4", {4, 7} gives "4 and 7", {4, 7, 9} gives "4, 7 and 9"; an empty list gives an
// empty text.
Text LineList(const std::vector<int>& lines) {
  Text list;
  for (size_t i = 0; i < lines.size(); ++i)
    list += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i]);
  return list;
}

// Starts afresh at each call, so F2 can call it again after mending. A missing file gets its one
// notice and skips the checks below, which would judge the defaults.
void NoteTheFile(Setup& setup) {
  setup.notices.clear();
  if (!setup.on_disk) {
    setup.notices.push_back(setup.path + " does not exist yet: these are the usual values; F10 creates it.");
    return;
  }
  const ConfigFile& f = setup.file;
  if (f.count() > config_line::kLimit)
    setup.notices.push_back("It has " + std::to_string(f.count()) + " lines, dorvane reads " +
                            std::to_string(config_line::kLimit) + " at most; F10 leaves out lines " +
                            std::to_string(config_line::kLimit + 1) + " on.");
  std::vector<int> near = NearMisses(setup);
  if (!near.empty())
    setup.notices.push_back((near.size() == 1 ? "Line " : "Lines ") + LineList(near) +
                            (near.size() == 1 ? " holds" : " hold") + " a YES that dorvane reads as NO: F2 mends " +
                            (near.size() == 1 ? "it." : "them."));
  int problems = 0;
  for (const Setting& st : Settings()) problems += !ReadingProblem(st, f.value(st.line)).empty();
  if (problems > 0)
    setup.notices.push_back(
        std::to_string(problems) +
        (problems == 1 ? " value reads otherwise than it looks" : " values read otherwise than they look") +
        " (in red).");
}

// F2: every near miss becomes YES, its comment kept.
void MendNearMisses(Setup& setup) {
  // Kept from before the change, because the closing message names these lines and a fresh search
  // would not find the mended ones.
  std::vector<int> near = NearMisses(setup);
  if (near.empty()) return Tell(setup, "Every YES reads as YES; nothing to mend.");
  for (int line : near) setup.file.set_value(line, "YES", SettingForLine(line)->comment);
  NoteTheFile(setup);
  Tell(setup, (near.size() == 1 ? "Line " : "Lines ") + LineList(near) + " now YES (F10 saves).");
}

// A file that cannot be read is not replaced by one made up here.
SetupEnd CannotRead(Session& s, const Text& why) {
  const Text& E = s.EscPrefix;
  s.Write(E + "0;37;40m" + E + "2J" + At(s, 1, 1) + s.TitleBar);
  WriteLine(s, 3, "1;31;40m", why);
  WriteLine(s, 5, "0;37;40m", "Nothing was changed. Press any key to leave.");
  WaitForKey(s);
  return SetupEnd::Left;
}

}  // namespace

SetupEnd RunSetup(Session& s, const Text& path) {
  Setup setup;
  setup.path = path;
  try {
    setup.on_disk = ReadFileBytes(path);
  } catch (const ConfigFileError& e) {
    return CannotRead(s, e.what());
  }
  setup.file = setup.on_disk ? ParseConfig(*setup.on_disk) : DefaultConfig();
  // Has to be taken before the first edit, since Changed compares against it when Esc is pressed.
  setup.start_bytes = ConfigBytes(setup.file);
  NoteTheFile(setup);

  for (;;) {
    Draw(s, setup);
    Text key = WaitForKey(s);
    if (key == kEnter) {
      ChangeSelected(s, setup);
    } else if (key == kF2) {
      MendNearMisses(setup);
    } else if (key == kF3) {
      // The macros have a file of their own, saved on their screen's F10.
      const Text macro_path = MacroFileFor(path);
      Tell(setup, RunMacroEditor(s, macro_path) == MacrosEnd::Saved ? "Macros saved to " + Shown(macro_path, 55) + "."
                                                                    : "The macros were not saved.");
    } else if (key == kF10) {
      // A failed save goes on to the next round, where Draw shows the reason.
      if (Save(setup)) return SetupEnd::Saved;
    } else if (key == kEsc) {
      if (ConfirmLeaving(s, setup)) return SetupEnd::Left;
    } else {
      setup.selected = Moved(setup.selected, key);
    }
  }
}

}  // namespace dorvane
