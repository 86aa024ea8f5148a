/*
 * Turns the board book's text into entries and back, and checks what goes into them. ParseBook
 * hands each key to SetEntryField, which looks it up in kKeys, and passes each finished section
 * through EntryProblem, which can refuse it, and DialingProblem, which only reports. FormatBook
 * writes the same keys again. LoadBook and SaveBook put this on disk and share the unreadable
 * flag: a book that could not be read is never written over. Checks and saving answer with a text,
 * where "" means that all is well.
 */
#include "program/board_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "dialogue/login_script.h"
#include "platform/base/text.h"
#include "platform/base/write_all.h"
#include "platform/links/ssh_address.h"
#include "platform/links/telnet_address.h"
#include "startup/command_options.h"

namespace dorvane {
namespace {

constexpr size_t kLongestName = 40, kLongestSector = 6;

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Each key: how a value is checked and stored, and how it is written back.
struct Key {
  const char* name;
  // "" when value was taken into the entry, else why not.
  std::string (*take)(BoardEntry& e, const std::string& value);
};

std::string TakeText(std::string& field, const std::string& value) {
  field = value;
  return "";
}

// Empty is accepted, unlike for the speed: it means not set, and DialingWords then leaves the
// option out.
std::string TakeNumber(std::string& field, const std::string& value) {
  if (!value.empty() && !AllDigits(value)) return "\"" + value + "\" is not a whole number";
  field = value;
  return "";
}

// SetEntryField searches this table, and each take checks before it stores, so a refused value
// leaves the entry as it was. A key added here also needs its line in FormatBook, or it is lost at
// the next save.
const Key kKeys[] = {
    {"address", [](BoardEntry& e, const std::string& v) { return TakeText(e.address, v); }},
    {"speed",
     [](BoardEntry& e, const std::string& v) {
       if (!AllDigits(v)) return "the speed \"" + v + "\" is not a whole number";
       return TakeText(e.speed, v);
     }},
    {"sector",
     [](BoardEntry& e, const std::string& v) {
       // The cast matters: isalpha is undefined for a negative char, which a byte above 127 can
       // be. An empty value passes and leaves the sector unset.
       for (char c : v)
         if (!std::isalpha(static_cast<unsigned char>(c))) return "the sector file name \"" + v + "\" is not letters";
       if (v.size() > kLongestSector) return "the sector file name \"" + v + "\" is longer than six letters";
       return TakeText(e.sector, upper(v));
     }},
    {"user", [](BoardEntry& e, const std::string& v) { return TakeText(e.user, v); }},
    {"password",
     [](BoardEntry& e, const std::string& v) {
       // Empty, "ask", or "command " (eight characters, hence the 8) followed by something other
       // than blanks. The words are matched in lower case only, so "Ask" is refused.
       if (!v.empty() && v != "ask" && !(v.rfind("command ", 0) == 0 && !Trimmed(v.substr(8)).empty()))
         return std::string("the password is \"ask\" or \"command\" and the command; it is never kept in the book");
       return TakeText(e.password, v);
     }},
    {"login",
     [](BoardEntry& e, const std::string& v) {
       std::string problem;
       if (!ParseLoginStep(v, &problem)) return problem;
       // Appended, where the other keys replace: repeated login lines build the script in the
       // order they stand in.
       e.login.push_back(v);
       return std::string();
     }},
    {"logs",
     [](BoardEntry& e, const std::string& v) {
       std::string l = Lower(v);
       if (l != "on" && l != "off") return "logs is on or off, not \"" + v + "\"";
       e.logs = l == "on";
       return std::string();
     }},
    {"comment", [](BoardEntry& e, const std::string& v) { return TakeText(e.comment, v); }},
    {"last-call", [](BoardEntry& e, const std::string& v) { return TakeText(e.last_call, v); }},
    {"calls",
     [](BoardEntry& e, const std::string& v) {
       int n = 0;
       auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
       // The whole value must be used up: "12x" stops at the x and is refused, as are an empty
       // value and one too large for an int. from_chars accepts a minus sign, so negatives are
       // turned away separately.
       if (error != std::errc() || end != v.data() + v.size() || n < 0) return "calls \"" + v + "\" is not a count";
       e.calls = n;
       return std::string();
     }},
    {"modem-init", [](BoardEntry& e, const std::string& v) { return TakeText(e.modem_init, v); }},
    {"dial", [](BoardEntry& e, const std::string& v) { return TakeText(e.dial, v); }},
    {"redial", [](BoardEntry& e, const std::string& v) { return TakeNumber(e.redial, v); }},
    {"redial-delay", [](BoardEntry& e, const std::string& v) { return TakeNumber(e.redial_delay, v); }},
};

std::string Where(int line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

// BoardFolder puts the name straight into a path. A slash is not among the allowed characters and
// a leading dot is refused, so neither "a/b" nor ".." can name a folder elsewhere. The empty test
// comes first because front() and back() need a character.
std::string NameProblem(const std::string& name) {
  if (name.empty()) return "a board needs a name";
  if (name.size() > kLongestName) return "the name \"" + name + "\" is longer than 40 characters";
  if (name.front() == '.' || name.front() == ' ' || name.back() == ' ')
    return "the name \"" + name + "\" begins with a dot or a blank, or ends with a blank";
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '_' && c != '.')
      return "the name \"" + name + "\" holds \"" + std::string(1, c) +
             "\": a name is letters, digits, blanks, \"-\", \"_\" and \".\" (it names the board's folder)";
  return "";
}

// others must not contain the entry itself, or it would clash with its own name. Names are
// compared without regard to case, as in FindEntry: "Zone" and "ZONE" are one board.
std::string EntryProblem(const BoardEntry& entry, const std::vector<BoardEntry>& others) {
  std::string problem = NameProblem(entry.name);
  if (!problem.empty()) return problem;
  for (const BoardEntry& other : others)
    if (Lower(other.name) == Lower(entry.name)) return "the name \"" + entry.name + "\" is already in the book";
  if (entry.address.empty()) return "\"" + entry.name + "\" has no address";
  if (!AllDigits(entry.speed)) return "the speed \"" + entry.speed + "\" is not a whole number";
  return "";
}

// Gives option and value as separate words, such as "--redial", "5". Empty settings add nothing,
// so a board without any gives an empty list.
std::vector<std::string> DialingWords(const BoardEntry& entry) {
  std::vector<std::string> words;
  auto add = [&](const char* option, const std::string& value) {
    if (value.empty()) return;
    words.push_back(option);
    words.push_back(value);
  };
  add("--modem-init", entry.modem_init);
  add("--dial", entry.dial);
  add("--redial", entry.redial);
  add("--redial-delay", entry.redial_delay);
  return words;
}

std::string DialingProblem(const BoardEntry& entry) {
  std::vector<std::string> words = DialingWords(entry);
  if (words.empty()) return "";
  // Stands in the place of argv[0], the program's name.
  words.insert(words.begin(), "dorvane");
  if (ParseSshAddress(entry.address) || ParseTelnetAddress(entry.address))
    return "\"" + entry.name + "\" is on the network: dialing is for a serial modem";
  // The session's own reading, so that a call never ends on its refusal.
  std::vector<char*> argv;
  // The pointers lead into words, which must not change from here on. The closing null is not
  // counted in the argc passed below.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  CommandOptions options = ParseCommandOptions(static_cast<int>(words.size()), argv.data());
  return options.error.empty() ? "" : "\"" + entry.name + "\": " + options.error;
}

// The pointer leads into book.entries, so adding or removing entries can make it invalid. nullptr
// when no board has the name.
BoardEntry* FindEntry(Book& book, const std::string& name) {
  for (BoardEntry& e : book.entries)
    if (Lower(e.name) == Lower(name)) return &e;
  return nullptr;
}

// The key must already be in lower case, as ParseBook makes it; the match is exact.
std::string SetEntryField(BoardEntry& entry, const std::string& key, const std::string& value) {
  for (const Key& k : kKeys)
    if (key == k.name) return k.take(entry, value);
  return "unknown key \"" + key + "\"";
}

// open holds the section being read and enters the book only when close runs, at the next heading
// or at the end of the text. A bad line is reported with its number and reading goes on, so one
// mistake costs a key or a board, not the book.
Book ParseBook(const std::string& text) {
  Book book;
  std::optional<BoardEntry> open;
  int open_line = 0;
  bool skipping = false;  // a section that was refused: its keys go with it
  auto close = [&] {
    if (!open) return;
    // Checked against the entries before this one is added, so of two boards with the same name
    // the first stays and the second is left out.
    std::string problem = EntryProblem(*open, book.entries);
    if (problem.empty()) {
      // Kept, so that the player can mend it in the book; a call says it again.
      problem = DialingProblem(*open);
      if (!problem.empty()) book.problems.push_back(Where(open_line) + problem);
      book.entries.push_back(std::move(*open));
    } else {
      book.problems.push_back(Where(open_line) + problem + "; the board is left out");
    }
    open.reset();
  };
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string line = Trimmed(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // Done before the heading is checked: even a malformed heading ends the board above it, so
      // the keys that follow cannot land in that board.
      close();
      if (line.back() != ']') {
        book.problems.push_back(Where(number) + "a board's heading is [NAME]");
        skipping = true;
        continue;
      }
      open = BoardEntry{};
      // "[ Zone ]" gives "Zone". A lone "[" has already failed the test for "]", so the line has
      // at least two characters and the length cannot wrap below zero.
      open->name = Trimmed(line.substr(1, line.size() - 2));
      open_line = number;
      skipping = false;
      continue;
    }
    if (skipping) continue;
    // Only the first "=" divides the line, so a value may contain more of them.
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      book.problems.push_back(Where(number) + "\"" + line + "\" is not KEY = VALUE");
      continue;
    }
    if (!open) {
      book.problems.push_back(Where(number) + "a key before the first [NAME]");
      continue;
    }
    std::string key = Lower(Trimmed(line.substr(0, equals))), value = Trimmed(line.substr(equals + 1));
    std::string problem = SetEntryField(*open, key, value);
    if (!problem.empty()) book.problems.push_back(Where(number) + problem);
  }
  // No heading follows the last section, so it is closed here.
  close();
  return book;
}

// Empty texts are left out, while logs and calls are written for every board. Each login step gets
// a line of its own, in order, which ParseBook gathers up again.
std::string FormatBook(const Book& book) {
  std::string out = "# dorvane's board book: see dorvane(1). dorvane keeps last-call and calls.\n";
  auto put = [&out](const char* key, const std::string& value) {
    if (!value.empty()) out += std::string(key) + " = " + value + "\n";
  };
  for (const BoardEntry& e : book.entries) {
    out += "\n[" + e.name + "]\n";
    put("address", e.address);
    put("speed", e.speed);
    put("sector", e.sector);
    put("user", e.user);
    put("password", e.password);
    for (const std::string& step : e.login) put("login", step);
    put("logs", e.logs ? "on" : "off");
    put("comment", e.comment);
    put("modem-init", e.modem_init);
    put("dial", e.dial);
    put("redial", e.redial);
    put("redial-delay", e.redial_delay);
    put("last-call", e.last_call);
    put("calls", std::to_string(e.calls));
  }
  return out;
}

std::string BookDirectory() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Only an absolute path counts; a relative one would make the book depend on the directory
  // dorvane was started in.
  if (data && *data == '/') return std::string(data) + "/dorvane";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/dorvane";
}

std::string BookPath() { return BookDirectory() + "/book.ini"; }

std::string BoardFolder(const std::string& name) { return BookDirectory() + "/boards/" + name; }

Book LoadBook(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that does not exist is an empty book without problems, as on a first start. One that
  // exists but does not open sets unreadable, which makes SaveBook refuse.
  if (!in) {
    Book book;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      book.unreadable = true;
      book.problems.push_back(std::string("cannot be read: ") + std::strerror(errno) + "; nothing is written over it");
    }
    return book;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseBook(text.str());
}

std::string SaveBook(const std::string& path, const Book& book) {
  if (book.unreadable) return path + " cannot be read, so it is not written over";
  std::error_code ec;
  std::filesystem::path target(path);
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return "cannot make " + target.parent_path().string() + ": " + ec.message();
  // The temporary file lies beside the book, so that the rename stays within one file system and
  // replaces the book in one step: a failed write leaves the old book whole. mkstemp puts the name
  // it chose into temp.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  std::string text = FormatBook(book);
  // fsync comes before the rename, so that the new name does not take over before its contents
  // have reached the disk.
  bool written = WriteAll(fd, text) && fsync(fd) == 0;
  // Kept at once, since close and unlink may change errno before the message is made.
  int error = errno;
  // close stands first in the condition so that it runs after a failed write too. Its own error
  // counts only when the write had succeeded; otherwise the earlier one is reported.
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
    if (written) error = errno;
    unlink(temp.c_str());
    return "cannot write " + path + ": " + std::strerror(error);
  }
  return "";
}

}  // namespace dorvane
