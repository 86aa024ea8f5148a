#pragma once
// A call to a board of the book: its folder made ready, the session run as
// a child dorvane in that folder, the call counted.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "program/board_book.h"

namespace dorvane {

// The files of a board's folder, as the session is told them.
inline constexpr const char* kBoardConfig = "DORVANE.CFG";
inline constexpr const char* kBoardLog = "DORVANE.LOG";
inline constexpr const char* kBoardLoginScript = "LOGIN.SCR";
inline constexpr int kPasswordFd = 3;

// True when this dorvane's session takes the option (the dialing options
// come with the modem support).
bool SessionTakesOption(const char* option);

// The session's arguments for a call (after the program's name). takes
// tells which options the session knows; those it does not are left out.
std::vector<std::string> SessionArguments(const BoardEntry& entry, bool with_password,
                                          const std::function<bool(const char*)>& takes = SessionTakesOption);

// The login script file's text: the entry's steps with %u the user name.
std::string LoginScriptText(const BoardEntry& entry);

// Makes the folder (and its DORVANE.CFG from the shipped sample, whose data
// path "./" takes the downloads too) when missing, and writes the login
// script; "" or why not.
std::string PrepareBoardFolder(const BoardEntry& entry, const std::string& folder);

// The first line a password command writes, run without a shell; nullopt
// with why in *problem.
std::optional<std::string> PasswordFromCommand(const std::string& command, std::string* problem);

// "YYYY-MM-DD HH:MM", now.
std::string CallTime();

struct CallEnd {
  bool started = false;
  int status = 0;      // the session's wait status
  std::string notice;  // "" when it ended well
};
// Runs the session in folder on this terminal until it ends; the password
// (when there is one) reaches it through a pipe alone.
CallEnd RunSession(const std::string& self, const std::string& folder, const std::vector<std::string>& arguments,
                   const std::optional<std::string>& password);

// Counts the call in the book file (as it is on disk now, so hand edits
// made meanwhile stay); "" or why not.
std::string CountCall(const std::string& book_path, const std::string& name);

}  // namespace dorvane
