#pragma once
// The board book: the player's boards, one text file the player may also
// edit by hand. Each board is an INI section:
//   [Alpha]
//   address = telnet://bbs.example.org
//   login = 30 | Your name? | %u\r
// See dorvane(1) for every key.
#include <string>
#include <vector>

namespace dorvane {

struct BoardEntry {
  std::string name;     // unique, and the board's folder name
  std::string address;  // any PORT dorvane takes
  std::string speed = "57600";
  std::string sector;              // the sector file's name, up to six letters
  std::string user;                // %u in the login script
  std::string password;            // "ask", "command WORDS" (its first output line), or "" for none
  std::vector<std::string> login;  // "SECONDS | WAIT | SEND", as in the file
  bool logs = false;
  std::string comment;
  std::string last_call;  // kept by dorvane
  int calls = 0;
  // Dialing, for a modem on a serial device.
  std::string modem_init, dial, redial, redial_delay;
};

struct Book {
  std::vector<BoardEntry> entries;
  std::vector<std::string> problems;  // "line N: ..." for what was left out
  bool unreadable = false;            // a file that is there but cannot be read is never written over
};

Book ParseBook(const std::string& text);
std::string FormatBook(const Book& book);

// Why name cannot be a board's name (and folder name), "" when it can.
std::string NameProblem(const std::string& name);
// Why an entry cannot be kept as it is, "" when it can; others are the rest of the book.
std::string EntryProblem(const BoardEntry& entry, const std::vector<BoardEntry>& others);
// The entry's dialing keys as the session's options, each followed by its
// value; keys left empty give none.
std::vector<std::string> DialingWords(const BoardEntry& entry);
// Why the entry's dialing keys cannot be used ("" when they can): they are
// for a modem on a serial device, and go with its dial string.
std::string DialingProblem(const BoardEntry& entry);
BoardEntry* FindEntry(Book& book, const std::string& name);
// Sets the field of the book file's key ("speed", "sector", ...) as the
// file would; "" or why the value was refused. "login" adds a step.
std::string SetEntryField(BoardEntry& entry, const std::string& key, const std::string& value);

// ${XDG_DATA_HOME:-$HOME/.local/share}/dorvane
std::string BookDirectory();
std::string BookPath();
std::string BoardFolder(const std::string& name);

// Read the book file; a missing file is an empty book.
Book LoadBook(const std::string& path);
// Replaces the file in one step (a temporary file renamed over it); "" or why not.
std::string SaveBook(const std::string& path, const Book& book);

}  // namespace dorvane
