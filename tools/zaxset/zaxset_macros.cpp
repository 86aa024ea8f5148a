/*
 * Runs the macro screen as a loop: draw everything from the Macros state, wait for a key, change
 * the state. The file is held as lines, and line k belongs to key k; edits touch only the text
 * before a line's comment. Results and errors are left in the state by Tell and appear at the next
 * Draw. The file is written only through Save, and leaving with changes asks first.
 */
#include "tools/zaxset/zaxset_macros.h"

#include <optional>

#include "dialogue/field_editor.h"
#include "platform/base/extended_keys.h"
#include "startup/macro_file.h"
#include "terminal/key_wait.h"
#include "tools/config_file.h"
#include "tools/zaxset/zaxset_host.h"
#include "tools/zaxset/zaxset_settings.h"

namespace dorvane {
namespace {

// Screen rows.
constexpr int kFileRow = 4, kPageRow = 5, kFirstMacroRow = 6, kNoticeRow = 18, kAboutRow = 21, kBarRow = 23,
              kMessageRow = 24;
constexpr int kFieldColumn = 13;                       // behind "New text:" on the blue bar
// A row is 2 + 10 for the key's name, 1 + 42 + 1 for the text and 2 + 18 for the comment, 76 in
// all; widening one part means narrowing another.
constexpr size_t kTextWidth = 42, kCommentWidth = 18;  // with the key's name, the panel's 76 columns
constexpr int kPageKeys = 10;

const Text kUp = ExtendedKey(scan::kUp), kDown = ExtendedKey(scan::kDown), kLeft = ExtendedKey(scan::kLeft),
           kRight = ExtendedKey(scan::kRight), kPgUp = ExtendedKey(scan::kPgUp), kPgDn = ExtendedKey(scan::kPgDn),
           kHome = ExtendedKey(scan::kHome), kEnd = ExtendedKey(scan::kEnd), kDel = ExtendedKey(scan::kDel),
           kF10 = ExtendedKey(scan::kF10);
const Text kEnter = "\r", kEsc = "\x1b";

struct Macros {
  Text path;
  ConfigFile file;
  // The bytes as read, empty when there was no file. Save compares with these.
  std::optional<Text> on_disk;
  // What the parsed file gives back when written out unedited. Changed compares with this, so a
  // difference made by parsing alone does not count as the user's change.
  Text start_bytes;
  int selected = 1;  // the macro line, 1 to kMacroKeys
  Text message;
  bool message_is_error = false;
};

// The file may have fewer lines than there are keys; a line past its end counts as empty.
Text LineOf(const Macros& m, int k) { return k <= m.file.count() ? m.file.lines[k - 1] : Text(); }
Text TextOf(const Macros& m, int k) {
  const Text line = LineOf(m, k);
  return line.substr(0, MacroTextEnd(line));
}
// Skips the ";" itself, while SetText keeps it as part of what it puts back.
Text CommentOf(const Macros& m, int k) {
  const Text line = LineOf(m, k);
  const size_t end = MacroTextEnd(line);
  return end < line.size() ? line.substr(end + 1) : Text();
}

// Line k becomes text, its comment kept; a new line is named by its key.
void SetText(Macros& m, int k, const Text& text) {
  // With "AT^M;dial" and the new text "X", the end is 4, ";dial" is kept and the line becomes
  // "X;dial". Lines up to k are added empty first, since a line's position decides its key.
  const Text line = LineOf(m, k);
  const size_t end = MacroTextEnd(line);
  const Text comment = end < line.size() ? line.substr(end) : ";" + MacroKeyName(k);
  while (m.file.count() < k) m.file.lines.emplace_back();
  m.file.lines[k - 1] = text + comment;
}

// Why line k is one dorvane leaves out; empty when it reads.
Text Problem(const Macros& m, int k) {
  // The parsed macro is thrown away; only the error matters. An empty error would count as
  // readable, so a failed parse has to fill it in.
  Macro macro;
  std::string error;
  return ParseMacroLine(LineOf(m, k), &macro, &error) ? Text() : Text(error);
}

// Printable swaps byte for byte, so the size still holds. At width 42, a text of 50 shows its
// first 39 characters and "...".
Text Cut(const Text& text, size_t width) {
  const Text shown = Printable(text);
  return shown.size() <= width ? shown : shown.substr(0, width - 3) + "...";
}

void WriteLine(Session& s, int row, const Text& colour, const Text& text) {
  s.Write(At(s, row, 1) + s.EscPrefix + colour + Fit(text, 79));
}

void WriteBarText(Session& s, const Text& text) {
  s.Write(At(s, kBarRow, 1) + BlueBar(s) + At(s, kBarRow, 3) + s.EscPrefix + "1;37;44m" + text);
}

Text MacroRow(const Session& s, const Macros& m, int k) {
  const Text& E = s.EscPrefix;
  // The selection colour wins over the red of a faulty line; the reason for a selected line still
  // shows in red below the panel.
  const Text colour = k == m.selected ? E + "1;37;44m" : !Problem(m, k).empty() ? E + "0;31;47m" : E + "0;34;47m";
  return Framed(s, E + "0;30;47m" + "  " + Fit(MacroKeyName(k), 10) + colour + " " +
                       Fit(Cut(TextOf(m, k), kTextWidth), kTextWidth) + " " + E + "0;30;47m" + "  " +
                       Fit(Cut(CommentOf(m, k), kCommentWidth), kCommentWidth));
}

void Draw(Session& s, const Macros& m) {
  static constexpr const char* kPages[] = {"Shift", "Ctrl", "Alt"};
  const Text& E = s.EscPrefix;
  const int page = (m.selected - 1) / kPageKeys;
  s.Write(E + "0;37;40m" + E + "2J" + At(s, 1, 1) + s.TitleBar);
  s.Write(At(s, 2, 1) + TopEdge(s));
  s.Write(At(s, 3, 1) + PanelHeading(s, "Macros  Dorvane"));
  s.Write(At(s, kFileRow, 1) + Framed(s, E + "0;30;47m" + Fit("  Macro file: " + Cut(m.path, 60), 76)));
  // The three pages side by side, this one lit; PgUp and PgDn turn them.
  Text pages = E + "0;30;47m" + "  ";
  // Counts visible columns only, as pages also holds escape sequences. The tabs take 17, 16 and 15
  // with their gaps, so with the first 2 it reaches 50 and 26 blanks fill the panel.
  size_t columns = 2;
  for (int p = 0; p < 3; ++p) {
    const Text tab = " " + Text(kPages[p]) + "-F1..F10 ";
    pages += (p == page ? E + "1;37;44m" : E + "0;30;47m") + tab + E + "0;30;47m" + "  ";
    columns += tab.size() + 2;
  }
  s.Write(At(s, kPageRow, 1) + Framed(s, pages + repeat_char(static_cast<long>(76 - columns), ' ')));
  for (int i = 0; i < kPageKeys; ++i) {
    const int k = page * kPageKeys + i + 1;
    s.Write(At(s, kFirstMacroRow + i, 1) + MacroRow(s, m, k));
  }
  s.Write(At(s, kFirstMacroRow + kPageKeys, 1) + BottomEdge(s));
  int problems = 0;
  // Counts over all keys, so a faulty line on a page not shown is reported too.
  for (int k = 1; k <= kMacroKeys; ++k) problems += !Problem(m, k).empty();
  WriteLine(s, kNoticeRow, "1;33;40m",
            problems == 0
                ? Text()
                : std::to_string(problems) +
                      (problems == 1 ? " line dorvane leaves out" : " lines dorvane leaves out") + " (in red).");
  const Text problem = Problem(m, m.selected);
  WriteLine(s, kAboutRow, problem.empty() ? "0;37;40m" : "1;31;40m",
            "Line " + std::to_string(m.selected) + ": " +
                (problem.empty() ? "^M CR  ^[ Esc  ^^ caret  ^; semicolon  ^~ one-second pause" : problem));
  WriteBarText(s, "Arrows choose  Enter changes  Del clears  F10 saves  Esc leaves unsaved");
  WriteLine(s, kMessageRow, m.message_is_error ? "1;31;40m" : "1;32;40m", m.message);
}

// The message stays until the next Tell; moving the selection does not clear it.
void Tell(Macros& m, Text message, bool is_error = false) {
  m.message = std::move(message);
  m.message_is_error = is_error;
}

void ChangeSelected(Session& s, Macros& m) {
  const Text name = MacroKeyName(m.selected);
  WriteBarText(s, "New text:");
  WriteLine(s, kMessageRow, "0;37;40m",
            name + " sends \"" + Cut(TextOf(m, m.selected), 40) + "\". Enter alone keeps it.");
  // The field leaves the typed text in MatchedText and the key that ended it in PendingKey, so Esc
  // must be looked for before that key is cleared.
  EditField(s, kBarRow, kFieldColumn, 79 - kFieldColumn);
  const bool cancelled = s.PendingKey == kEsc;
  s.PendingKey.clear();  // the key that ended the field belongs to the field
  const Text typed = s.MatchedText;
  // Empty input means keep, so a macro can be removed only with Del.
  if (cancelled || typed.empty()) return Tell(m, name + ": not changed.");
  Macro macro;
  std::string error;
  // Checked before SetText: anything from a bare ";" on would land in the comment and push the old
  // comment behind it.
  if (MacroTextEnd(typed) != typed.size())
    return Tell(m, "Not changed: a ; would begin a comment (^; sends one).", true);
  if (!ParseMacroLine(typed, &macro, &error)) return Tell(m, "Not changed: " + error + ".", true);
  SetText(m, m.selected, typed);
  Tell(m, name + ": " + Cut(typed, 50) + " (F10 saves).");
}

// Up and Down stop at the page's edges, while Left and Right keep the row: from 14 (page 1, row 3)
// Left gives 4 and Right 24. Any other key leaves the selection alone.
int Moved(int from, const Text& key) {
  const int page = (from - 1) / kPageKeys, row = (from - 1) % kPageKeys;
  if (key == kUp) return row > 0 ? from - 1 : from;
  if (key == kDown) return row < kPageKeys - 1 ? from + 1 : from;
  if (key == kHome) return page * kPageKeys + 1;
  if (key == kEnd) return page * kPageKeys + kPageKeys;
  if (key == kLeft || key == kPgUp) return page > 0 ? from - kPageKeys : from;
  if (key == kRight || key == kPgDn) return page < 2 ? from + kPageKeys : from;
  return from;
}

// Compares bytes rather than keeping a flag, so a text typed back to what it was is no change.
bool Changed(const Macros& m) { return ConfigBytes(m.file) != m.start_bytes; }

bool ConfirmLeaving(Session& s, Macros& m) {
  if (!Changed(m)) return true;
  WriteLine(s, kMessageRow, "1;33;40m", "Leave without saving your changes? Y leaves, any other key stays.");
  const Text key = WaitForKey(s);
  if (key == "y" || key == "Y") return true;
  Tell(m, "Nothing was left; F10 saves.");
  return false;
}

bool Save(Macros& m) {
  const Text bytes = ConfigBytes(m.file);
  if (m.on_disk ? *m.on_disk == bytes : !Changed(m)) return true;  // nothing to write
  try {
    WriteFileAtomically(m.path, bytes);
    return true;
  } catch (const ConfigFileError& e) {
    // The edits stay in memory, and false keeps the loop running so the user can try again.
    Tell(m, Text("Not saved: ") + e.what(), true);
    return false;
  }
}

}  // namespace

MacrosEnd RunMacroEditor(Session& s, const Text& path) {
  Macros m;
  m.path = path;
  try {
    m.on_disk = ReadFileBytes(path);
  } catch (const ConfigFileError& e) {
    // A file that exists but cannot be read ends the screen here; going on with empty lines would
    // let F10 replace it.
    const Text& E = s.EscPrefix;
    s.Write(E + "0;37;40m" + E + "2J" + At(s, 1, 1) + s.TitleBar);
    WriteLine(s, 3, "1;31;40m", e.what());
    WriteLine(s, 5, "0;37;40m", "Nothing was changed. Press any key to leave.");
    WaitForKey(s);
    return MacrosEnd::Left;
  }
  if (m.on_disk) m.file = ParseConfig(*m.on_disk);
  // Must be taken before the first edit, as it is the mark Changed measures against.
  m.start_bytes = ConfigBytes(m.file);
  if (!m.on_disk) Tell(m, path + " does not exist yet: no key has a macro; F10 creates it.");

  for (;;) {
    Draw(s, m);
    const Text key = WaitForKey(s);
    if (key == kEnter) {
      ChangeSelected(s, m);
    } else if (key == kDel) {
      // An empty text is left alone: SetText would add the missing lines and a key name, and the
      // file would count as changed.
      if (!TextOf(m, m.selected).empty()) SetText(m, m.selected, "");
      Tell(m, MacroKeyName(m.selected) + ": no macro (F10 saves).");
    } else if (key == kF10) {
      if (Save(m)) return MacrosEnd::Saved;
    } else if (key == kEsc) {
      if (ConfirmLeaving(s, m)) return MacrosEnd::Left;
    } else {
      m.selected = Moved(m.selected, key);
    }
  }
}

}  // namespace dorvane
