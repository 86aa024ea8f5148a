/*
 * Shows the board book as a searchable list with an edit screen, and also serves the command
 * line's requests to import a list or call one board. BookMain chooses among these; on the screen,
 * RunBook redraws from the shared View, waits for a key and hands the work to the edit, delete or
 * call function. Edits and deletions are made in a copy of the book, saved, and then taken into
 * the View, so a failed save leaves the View as it was. Both ways of calling a board go through
 * Call, which is told how to get hold of the terminal.
 */
#include "program/book_screen.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogue/field_editor.h"
#include "dialogue/login_script.h"
#include "platform/base/extended_keys.h"
#include "program/board_call.h"
#include "program/board_import.h"
#include "startup/host_program.h"
#include "startup/start_up.h"
#include "terminal/key_wait.h"
#include "terminal/screen_pieces.h"

namespace dorvane {
namespace {

// Screen rows of the list and of the edit screen.
constexpr int kHeadRow = 3, kColumnsRow = 4, kFirstListRow = 6, kListRows = 14, kFirstFieldRow = 4;
// The list fills rows 6 to 19 and its bottom edge row 20, so these four start right below it.
// Changing kListRows or kFirstListRow means moving them too.
constexpr int kSearchRow = 21, kProblemRow = 22, kBarRow = 23, kMessageRow = 24;
constexpr int kFieldColumn = 14;  // behind "New value:" on the blue bar
constexpr int kLoginRows = 4;

// Keys are compared as whole texts with what WaitForKey returns, so an extended key takes the same
// comparison as a plain one.
const Text kUp = ExtendedKey(scan::kUp), kDown = ExtendedKey(scan::kDown), kPgUp = ExtendedKey(scan::kPgUp),
           kPgDn = ExtendedKey(scan::kPgDn), kHome = ExtendedKey(scan::kHome), kEnd = ExtendedKey(scan::kEnd),
           kIns = ExtendedKey(scan::kIns), kDel = ExtendedKey(scan::kDel), kF2 = ExtendedKey(scan::kF2),
           kF10 = ExtendedKey(scan::kF10), kAltX = ExtendedKey(scan::kAltX);
const Text kEnter = "\r", kEsc = "\x1b";

// Gives exactly width bytes, cut or padded with blanks, which keeps the columns aligned and covers
// what stood there before.
Text Fit(const Text& text, size_t width) {
  Text t = text.substr(0, width);
  t.resize(width, ' ');
  return t;
}

Text Centred(const Text& text, size_t width) {
  // Ten characters in a width of 76 get 33 blanks before them, and Fit adds the 33 behind. The min
  // keeps the unsigned subtraction from wrapping when the text is wider than the field.
  return Fit(Text((width - std::min(width, text.size())) / 2, ' ') + text, width);
}

// Folds ASCII letters alone and leaves other bytes as they are, whatever the locale.
Text Lower(Text s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A black row below the panel, columns 1 to 79.
void Line(Session& s, int row, const char* colour, const Text& text) {
  // Stopping at column 79 leaves the last column of an 80-column screen free, where a character on
  // the bottom row could make the terminal scroll.
  s.Write(At(s.EscPrefix, row, 1) + s.EscPrefix + colour + Fit(text, 79));
}

void Bar(Session& s, const Text& text) {
  s.Write(At(s.EscPrefix, kBarRow, 1) + BlueBar(s.EscPrefix) + At(s.EscPrefix, kBarRow, 3) + s.EscPrefix + "1;37;44m" +
          text);
}

void Frame(Session& s, const Text& heading) {
  const Text& E = s.EscPrefix;
  s.Write(E + "0;37;40m" + E + "2J" + At(E, 1, 1) + s.TitleBar);
  s.Write(At(E, 2, 1) + TopEdge(E));
  s.Write(At(E, kHeadRow, 1) + Framed(E, E + "0;31;47m" + Centred(heading, 76)));
}

// What the list screen remembers between keys. Both selected and top count within the list that
// shown() returns, so they must go through that list before they index book.entries.
struct View {
  std::string path;
  Book book;
  Text search;
  size_t selected = 0;  // among the shown entries
  size_t top = 0;
  Text message;
  bool message_is_error = false;

  void tell(Text m, bool error = false) {
    message = std::move(m);
    message_is_error = error;
  }
  // Indices into book.entries of the boards the search finds.
  std::vector<size_t> shown() const {
    std::vector<size_t> list;
    for (size_t i = 0; i < book.entries.size(); ++i) {
      const BoardEntry& e = book.entries[i];
      // The newlines keep a search from matching across the end of one field and the start of the
      // next, since typed searches hold no control characters. An empty search is found at
      // position 0, so it shows the whole book.
      Text hay = Lower(e.name + "\n" + e.address + "\n" + e.comment);
      if (hay.find(Lower(search)) != Text::npos) list.push_back(i);
    }
    return list;
  }
};

// Also puts selected and top back in range, which is why it changes the View. RunBook relies on
// this and lets some keys move the selection past the end.
void DrawList(Session& s, View& v) {
  const Text& E = s.EscPrefix;
  Frame(s, "Board Book");
  s.Write(At(E, kColumnsRow, 1) + Framed(E, E + "1;30;47m" + " " + Fit("Board", 20) + " " + Fit("Address", 30) + " " +
                                                Fit("Last call", 16) + " " + "Calls" + " "));
  s.Write(At(E, kColumnsRow + 1, 1) + Framed(E, MenuRule(E)));
  std::vector<size_t> list = v.shown();
  // With 20 boards, Page Down from the last one gives 33, which becomes 19 here. An empty list
  // gives 0.
  if (v.selected >= list.size()) v.selected = list.empty() ? 0 : list.size() - 1;
  // Scrolls no further than needed to keep the selection in sight: with top at 0, selecting index
  // 14 moves top to 1, so the selection is on the last of the 14 rows.
  if (v.selected < v.top) v.top = v.selected;
  if (v.selected >= v.top + kListRows) v.top = v.selected - kListRows + 1;
  for (int r = 0; r < kListRows; ++r) {
    size_t i = v.top + static_cast<size_t>(r);
    Text row(76, ' ');
    Text colour = E + "0;30;47m";
    if (i < list.size()) {
      const BoardEntry& e = v.book.entries[list[i]];
      Text calls = std::to_string(e.calls);
      // The widths and the blanks between them add up to the 76 columns inside the frame. The
      // count is aligned to the right in five columns, so 42 gets three blanks before it.
      row = " " + Fit(e.name, 20) + " " + Fit(e.address, 30) + " " +
            Fit(e.last_call.empty() ? "never" : e.last_call, 16) + " " +
            Text(5 - std::min<size_t>(5, calls.size()), ' ') + calls.substr(0, 5) + " ";
      // Reached with index 0 only when no board is shown, because an empty list has just set top
      // to 0. The text tells an empty book from a search without a match.
      if (i == v.selected) colour = E + "1;37;44m";
    } else if (i == 0) {
      row = Fit(
          v.book.entries.empty() ? "  The book is empty: Ins adds a board." : "  No board holds \"" + v.search + "\".",
          76);
    }
    s.Write(At(E, kFirstListRow + r, 1) + Framed(E, colour + row));
  }
  s.Write(At(E, kFirstListRow + kListRows, 1) + BottomEdge(E));
  Line(s, kSearchRow, "0;37;40m",
       v.search.empty() ? "Type to search by name, address or comment." : "Search: " + v.search);
  // There is room for one problem, so the first is shown and the others are counted: three
  // problems end in "(and 2 more)".
  Text problems;
  if (!v.book.problems.empty())
    problems = std::filesystem::path(v.path).filename().string() + " " + v.book.problems.front() +
               (v.book.problems.size() > 1 ? " (and " + std::to_string(v.book.problems.size() - 1) + " more)" : "");
  Line(s, kProblemRow, "1;33;40m", problems);
  Bar(s, "Enter calls  Ins adds  F2 edits  Del deletes  Esc leaves");
  Line(s, kMessageRow, v.message_is_error ? "1;31;40m" : "1;32;40m", v.message);
}

// The edit screen's rows: the book file's key of each.
struct FieldRow {
  const char* label;
  const char* key;
  // The four login rows share one key, and this index tells them apart. It stays -1 for the other
  // rows.
  int login = -1;  // the login step's index
  const char* about;
};
// The order here is the order on the screen. A new row also needs its own case in FieldValue,
// where a key without one is shown as the redial delay.
const FieldRow kFields[] = {
    {"Name", "name", -1, "Letters, digits, blanks, - _ and . (it names the board's folder)."},
    {"Address", "address", -1, "1-4 (COM1-4), /dev/NAME, HOST:PORT, telnet://HOST[:PORT], ssh://[USER@]HOST[:PORT]"},
    {"Speed", "speed", -1, "Bits per second, for the line and the command line: 2400 ... 57600."},
    {"Sector file", "sector", -1, "Up to six letters: the name the sector functions ask for."},
    {"User name", "user", -1, "What %u sends in the login script."},
    {"Password", "password", -1, "ask (asked at each call) or command WORDS (its first line); never kept here."},
    {"Login step 1", "login", 0, "SECONDS | WAIT | SEND [| FAILURE]; %u user, %p password, \\r CR, \\s blank."},
    {"Login step 2", "login", 1, "SECONDS | WAIT | SEND [| FAILURE]; %u user, %p password, \\r CR, \\s blank."},
    {"Login step 3", "login", 2, "SECONDS | WAIT | SEND [| FAILURE]; %u user, %p password, \\r CR, \\s blank."},
    {"Login step 4", "login", 3, "SECONDS | WAIT | SEND [| FAILURE]; %u user, %p password, \\r CR, \\s blank."},
    {"Logs", "logs", -1, "on: a text log of the calls in the board's folder (DORVANE.LOG)."},
    {"Comment", "comment", -1, "Anything; the search finds it."},
    {"Modem init", "modem-init", -1, "A modem on a serial device: the init string."},
    {"Dial", "dial", -1, "A modem on a serial device: the dial string, e.g. ATDT5551234."},
    {"Redial count", "redial", -1, "How often to dial again after BUSY or NO CARRIER."},
    {"Redial delay", "redial-delay", -1, "Seconds between the tries."},
};
constexpr size_t kFieldCount = std::size(kFields);
// The panel's bottom edge is drawn on the row after the last field and must stay above the hint
// line. Sixteen fields put it on row 20, just above 21, so a seventeenth would stop the build
// here.
static_assert(kFirstFieldRow + static_cast<int>(kFieldCount) < kSearchRow);

Text FieldValue(const BoardEntry& e, const FieldRow& f) {
  const std::string key = f.key;
  if (key == "name") return e.name;
  if (key == "address") return e.address;
  if (key == "speed") return e.speed;
  if (key == "sector") return e.sector;
  if (key == "user") return e.user;
  if (key == "password") return e.password;
  // A step beyond those the entry has is shown as empty, so there are four rows to fill in however
  // many steps exist.
  if (key == "login") return static_cast<size_t>(f.login) < e.login.size() ? e.login[static_cast<size_t>(f.login)] : "";
  if (key == "logs") return e.logs ? "on" : "off";
  if (key == "comment") return e.comment;
  if (key == "modem-init") return e.modem_init;
  if (key == "dial") return e.dial;
  if (key == "redial") return e.redial;
  return e.redial_delay;
}

// "" or why value was refused.
std::string SetFieldValue(BoardEntry& e, const FieldRow& f, const std::string& value) {
  // Name and login are handled here and the rest goes to SetEntryField, where "login" would add a
  // step, while this screen has to replace or clear a particular one.
  const std::string key = f.key;
  if (key == "name") {
    std::string problem = NameProblem(value);
    if (problem.empty()) e.name = value;
    return problem;
  }
  if (key == "login") {
    std::vector<std::string> steps = e.login;
    // Makes room for the chosen step, and the empty ones are taken out again below. An entry with
    // one step that gets a value in step 4 grows to four and shrinks to two, so the new value then
    // appears as step 2.
    steps.resize(std::max(steps.size(), static_cast<size_t>(f.login) + 1));
    if (!value.empty()) {
      std::string problem;
      // Checked before anything is stored, so a refused step leaves the entry as it was.
      if (!ParseLoginStep(value, &problem)) return problem;
    }
    steps[static_cast<size_t>(f.login)] = value;
    std::erase(steps, std::string());
    e.login = steps;
    return "";
  }
  return SetEntryField(e, key, value);
}

// The edit screen's working copy. Changed fields stay in it until F10 saves them, and Esc simply
// drops it.
struct Editing {
  BoardEntry entry;
  size_t selected = 0;
  Text message;
  bool message_is_error = false;
};

void DrawEdit(Session& s, const Editing& ed, const Text& heading) {
  const Text& E = s.EscPrefix;
  Frame(s, heading);
  for (size_t i = 0; i < kFieldCount; ++i) {
    Text colour = i == ed.selected ? E + "1;37;44m" : E + "0;34;47m";
    // Label, value and the blanks around them come to 76 columns, the width inside the frame. The
    // colour changes around the value alone, so the selection bar does not cover the label.
    s.Write(At(E, kFirstFieldRow + static_cast<int>(i), 1) +
            Framed(E, E + "0;30;47m" + "  " + Fit(kFields[i].label, 14) + " " + colour + " " +
                          Fit(FieldValue(ed.entry, kFields[i]), 56) + " " + E + "0;30;47m" + " "));
  }
  s.Write(At(E, kFirstFieldRow + static_cast<int>(kFieldCount), 1) + BottomEdge(E));
  Line(s, kSearchRow, "0;37;40m", kFields[ed.selected].about);
  Line(s, kProblemRow, "0;37;40m", "");
  Bar(s, "Arrows choose  Enter changes  F10 saves  Esc leaves unsaved");
  Line(s, kMessageRow, ed.message_is_error ? "1;31;40m" : "1;32;40m", ed.message);
}

void ChangeField(Session& s, Editing& ed) {
  const FieldRow& f = kFields[ed.selected];
  Bar(s, "New value:");
  Line(s, kMessageRow, "0;37;40m", Text(f.label) + ": Enter alone keeps it; a lone - clears it.");
  EditField(s, kBarRow, kFieldColumn, 64);
  // The pending key has to be looked at before it is cleared, since an Esc in it is the sign that
  // the input was cancelled.
  bool cancelled = s.PendingKey == kEsc;
  s.PendingKey.clear();
  // Blanks at both ends are dropped, so an input of blanks alone counts as no change.
  Text value = ltrim(rtrim(s.MatchedText));
  ed.message_is_error = false;
  if (cancelled || value.empty()) {
    ed.message = Text(f.label) + ": not changed.";
    return;
  }
  // Enter alone already means "keep", so clearing a field needs a sign of its own. The empty value
  // still goes through SetFieldValue, which may refuse it, as for a name.
  if (value == "-") value.clear();
  std::string problem = SetFieldValue(ed.entry, f, value);
  if (!problem.empty()) {
    ed.message = "Not changed: " + problem + ".";
    ed.message_is_error = true;
    return;
  }
  ed.message = Text(f.label) + " changed (F10 saves).";
}

// The edit screen for book.entries[index], or a new board when index is
// past the end. True when the book was saved with the change.
bool EditEntry(Session& s, View& v, size_t index) {
  const bool adding = index >= v.book.entries.size();
  Editing ed;
  // A new board starts from the defaults of BoardEntry, such as a speed of 57600.
  if (!adding) ed.entry = v.book.entries[index];
  const Text heading = adding ? "New Board" : "Board " + ed.entry.name;
  for (;;) {
    DrawEdit(s, ed, heading);
    Text key = WaitForKey(s);
    if (key == kEsc) {
      v.tell(adding ? "No board was added." : "\"" + ed.entry.name + "\" was not changed.");
      return false;
    }
    if (key == kUp && ed.selected > 0) --ed.selected;
    if ((key == kDown || key == "\t") && ed.selected + 1 < kFieldCount) ++ed.selected;
    if (key == kHome) ed.selected = 0;
    if (key == kEnd) ed.selected = kFieldCount - 1;
    if (key == kEnter) ChangeField(s, ed);
    // Keys other than F10 and Esc end their round here and the screen is drawn again. What follows
    // is the save.
    if (key != kF10) continue;
    std::vector<BoardEntry> others = v.book.entries;
    // The board being edited is taken out of the comparison, or its own unchanged name would count
    // as already taken.
    if (!adding) others.erase(others.begin() + static_cast<long>(index));
    std::string problem = EntryProblem(ed.entry, others);
    if (problem.empty()) problem = DialingProblem(ed.entry);
    if (!problem.empty()) {
      ed.message = "Not saved: " + problem + ".";
      ed.message_is_error = true;
      continue;
    }
    // The whole book is copied, not just its entries, so that the mark of an unreadable file goes
    // along to SaveBook.
    Book changed = v.book;
    if (adding)
      changed.entries.push_back(ed.entry);
    else
      changed.entries[index] = ed.entry;
    problem = SaveBook(v.path, changed);
    if (!problem.empty()) {
      ed.message = "Not saved: " + problem + ".";
      ed.message_is_error = true;
      continue;
    }
    v.book.entries = changed.entries;
    // A search still in force might hide the saved board. Without one the list holds each index in
    // order, so the find below succeeds and the board is selected.
    v.search.clear();
    std::vector<size_t> list = v.shown();
    size_t at = adding ? v.book.entries.size() - 1 : index;
    v.selected = static_cast<size_t>(std::find(list.begin(), list.end(), at) - list.begin());
    v.tell("\"" + ed.entry.name + "\" is in the book.");
    return true;
  }
}

void DeleteEntry(Session& s, View& v, size_t index) {
  // A copy, because the entry it comes from is gone by the time the last message is made.
  const std::string name = v.book.entries[index].name;
  Line(s, kMessageRow, "1;33;40m", "Delete \"" + name + "\" from the book? Y deletes, any other key keeps it.");
  // The question has been drawn over the message line, and the next DrawList replaces it with the
  // answer given through tell.
  Text key = WaitForKey(s);
  if (key != "y" && key != "Y") return v.tell("\"" + name + "\" stays in the book.");
  Book changed = v.book;
  changed.entries.erase(changed.entries.begin() + static_cast<long>(index));
  std::string problem = SaveBook(v.path, changed);
  if (!problem.empty()) return v.tell("Not deleted: " + problem + ".", true);
  v.book.entries = changed.entries;
  v.tell("\"" + name + "\" was deleted; its folder stays.");
}

// On the terminal as given back: one key, as typed.
void WaitForKeyOnTerminal() {
  termios old{};
  // Returns at once when standard input is not a terminal, so a run without one does not wait for
  // a key.
  if (tcgetattr(STDIN_FILENO, &old) != 0) return;
  termios raw = old;
  // Without ICANON a key arrives without Enter, and without ECHO it is not shown. VMIN 1 and VTIME
  // 0 make read wait for one byte with no time limit.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char c;
  while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
}

// Asked on the terminal as given back, not shown; nullopt when none was typed.
std::optional<std::string> AskPassword(const std::string& name) {
  std::fprintf(stderr, "\r\nPassword for %s (not shown; Enter alone cancels the call): ", name.c_str());
  std::fflush(stderr);
  termios old{};
  bool terminal = tcgetattr(STDIN_FILENO, &old) == 0;
  if (terminal) {
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Line mode is switched on explicitly, so the terminal itself handles the erase key and the
    // password arrives as a corrected line.
    quiet.c_lflag |= ICANON;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  char c;
  for (;;) {
    // Reads one byte at a time, so input typed ahead after the line stays for the session. End of
    // input or an error ends the line just as Enter does.
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n' || c == '\r') break;
    line += c;
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &old);
  std::fprintf(stderr, "\r\n");
  if (line.empty()) return std::nullopt;
  return line;
}

// One call; what the player is told after it. on_terminal runs its argument
// with the terminal the session may take.
struct CallOutcome {
  std::string told;
  bool error = false;
};
CallOutcome Call(const std::string& self, const std::string& book_path, const BoardEntry& entry,
                 const std::function<void(const std::function<void()>&)>& on_terminal, bool key_after_error) {
  // The dialing keys are checked again here because the entry comes from the book file, which may
  // have been edited by hand since the edit screen last checked it.
  std::string problem = DialingProblem(entry);
  if (!problem.empty()) return {problem + "; it was not called.", true};
  const std::string folder = BoardFolder(entry.name);
  problem = PrepareBoardFolder(entry, folder);
  if (!problem.empty()) return {problem, true};
  // The blank belongs to the prefix, which makes it the 8 characters cut off below: "command pass
  // show x" runs "pass show x". With any other value the session gets no password.
  const bool ask = entry.password == "ask", command = entry.password.rfind("command ", 0) == 0;
  CallOutcome outcome;
  bool started = false;
  // The function passed in must run this before it returns, since outcome and started are filled
  // in here and read right after. The prompt and the password command belong inside as well,
  // because both may use the terminal directly.
  on_terminal([&] {
    std::optional<std::string> password;
    if (ask) {
      password = AskPassword(entry.name);
      if (!password) {
        outcome = {"No password was typed: \"" + entry.name + "\" was not called.", true};
        return;
      }
    } else if (command) {
      password = PasswordFromCommand(entry.password.substr(8), &problem);
      if (!password) {
        outcome = {problem + ": \"" + entry.name + "\" was not called.", true};
        return;
      }
    }
    CallEnd end = RunSession(self, folder, SessionArguments(entry, password.has_value()), password);
    started = end.started;
    outcome = {end.notice.empty() ? "\"" + entry.name + "\" was called." : end.notice, !end.notice.empty()};
    // Holds the session's last output on the terminal until a key is pressed, as the list would
    // otherwise be drawn over it.
    if (started && end.status != 0 && key_after_error) {
      std::fprintf(stderr, "\r\nPress a key for the board book.");
      std::fflush(stderr);
      WaitForKeyOnTerminal();
    }
  });
  // A call counts once the session has started, even if it ended badly. When the counting fails,
  // that message takes the place of the call's own outcome.
  if (started) {
    problem = CountCall(book_path, entry.name);
    if (!problem.empty()) return {problem, true};
  }
  return outcome;
}

std::string Summary(const ImportResult& result, const std::string& path) {
  std::string text = std::to_string(result.added.size()) + (result.added.size() == 1 ? " board" : " boards") +
                     " brought into " + path + ".";
  return text;
}

// The list brought into the book file; the line to tell, and whether it failed.
CallOutcome Import(const std::string& book_path, const std::string& list_path, std::vector<std::string>* problems) {
  std::ifstream in(list_path, std::ios::binary);
  if (!in) return {"cannot read " + list_path + ".", true};
  std::ostringstream text;
  text << in.rdbuf();
  Book book = LoadBook(book_path);
  ImportResult result = ImportDialingList(text.str(), book);
  *problems = result.problems;
  // A list that brings nothing new leaves the book file untouched. The problems were handed over
  // before this, so the caller has them even when the save fails.
  if (!result.added.empty()) {
    std::string problem = SaveBook(book_path, book);
    if (!problem.empty()) return {problem, true};
  }
  return {Summary(result, book_path), false};
}

// The loop draws before it waits, so what a key changes, including a message left by tell, appears
// on the next round.
void RunBook(Session& s, View& v, const std::string& self) {
  for (;;) {
    DrawList(s, v);
    Text key = WaitForKey(s);
    // Built after DrawList has put the selection in range, so the selected index fits this list,
    // and any is false just when no board is shown.
    std::vector<size_t> list = v.shown();
    const bool any = v.selected < list.size();
    // Esc works in two steps: it first clears a search, and leaves when there is none. Alt-X
    // leaves at once.
    if (key == kAltX || (key == kEsc && v.search.empty())) return;
    if (key == kEsc) {
      v.search.clear();
    } else if (key == kUp) {
      if (v.selected > 0) --v.selected;
    } else if (key == kDown) {
      // May go past the end, as Page Down may, and the next DrawList brings it back.
      ++v.selected;
    } else if (key == kPgUp) {
      // The min stops the unsigned index from wrapping below zero: from 5, Page Up goes to 0.
      v.selected -= std::min<size_t>(v.selected, kListRows);
    } else if (key == kPgDn) {
      v.selected += kListRows;
    } else if (key == kHome) {
      v.selected = 0;
    } else if (key == kEnd) {
      v.selected = list.empty() ? 0 : list.size() - 1;
    } else if (key == kIns) {
      // An index equal to the number of entries is how EditEntry is told to make a new board.
      EditEntry(s, v, v.book.entries.size());
    } else if (key == kF2 && any) {
      EditEntry(s, v, list[v.selected]);
    } else if (key == kDel && any) {
      DeleteEntry(s, v, list[v.selected]);
    } else if (key == kEnter && any) {
      BoardEntry entry = v.book.entries[list[v.selected]];
      s.p.console.refresh();
      CallOutcome outcome = Call(
          self, v.path, entry, [&s](const std::function<void()>& run) { s.p.process->with_terminal_given_back(run); },
          true);
      // CountCall has changed the file and not this copy, so the book is read again. That also
      // brings in edits made by hand during the call.
      Book again = LoadBook(v.path);
      v.book = again;
      v.tell(outcome.told, outcome.error);
    } else if (key == "\b" || key == "\x7f") {
      if (!v.search.empty()) v.search.pop_back();
      v.selected = 0;
    } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) {
      v.search += key;
      v.selected = 0;
    }
  }
}

}  // namespace

int BookMain(int argc, char** argv, const CommandOptions& options) {
  const std::string path = BookPath(), self = SelfPath(argv[0]);
  View view;
  view.path = path;
  // The import comes before the book is loaded for a call or for the screen, so both of them see
  // the new boards.
  if (!options.import_path.empty()) {
    std::vector<std::string> problems;
    CallOutcome imported = Import(path, options.import_path, &problems);
    // Without the book screen the import is the whole job: problems go to standard error, the
    // summary follows, and a failure gives exit status 1.
    if (!options.book) {
      for (const std::string& p : problems)
        std::fprintf(stderr, "dorvane: %s: %s\n", options.import_path.c_str(), p.c_str());
      std::fprintf(imported.error ? stderr : stdout, "%s%s\n", imported.error ? "dorvane: " : "",
                   imported.told.c_str());
      return imported.error ? 1 : 0;
    }
    // The screen has one message line, so it carries the summary and the first problem, coloured
    // as an error if any board was left out or renamed.
    view.tell(imported.told + (problems.empty() ? "" : " " + options.import_path + " " + problems.front()),
              imported.error || !problems.empty());
  }
  if (!options.board.empty()) {
    Book book = LoadBook(path);
    BoardEntry* entry = FindEntry(book, options.board);
    if (!entry) {
      std::fprintf(stderr, "dorvane: no board \"%s\" in %s (dorvane --book lists them)\n", options.board.c_str(),
                   path.c_str());
      // Status 2 sets an unknown board apart from a call that failed, which gives 1.
      return 2;
    }
    // The screen has not taken over the terminal at this point, so the work is run directly. No
    // key is awaited after an error, because nothing will be drawn over the output.
    CallOutcome outcome = Call(
        self, path, *entry, [](const std::function<void()>& run) { run(); }, false);
    if (outcome.error) std::fprintf(stderr, "dorvane: %s\n", outcome.told.c_str());
    return outcome.error ? 1 : 0;
  }
  view.book = LoadBook(path);
  return RunOnHostTerminal(argc, argv, HostProgram{"dorvane", false}, [&](Session& s) {
    // Set before RunBook, because the title bar and the drawing functions build their sequences
    // from this prefix.
    s.EscPrefix = Text("\x1b") + "[";
    s.TitleBar = BuildTitleBar(s.EscPrefix);
    s.p.console.setup();
    s.p.console.clear_screen();
    RunBook(s, view, self);
    const Text& E = s.EscPrefix;
    // Leaves plain colours and an empty screen behind when the player quits the book.
    s.Write(E + "0;37;40m" + E + "2J");
  });
}

}  // namespace dorvane
