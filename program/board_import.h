#pragma once
// Another terminal's dialing list into the book: INI sections [Name] with
// Address, Port, ConnectionType (telnet, SSH or serial), UserName, Comment.
#include <string>
#include <vector>

#include "program/board_book.h"

namespace dorvane {

struct ImportResult {
  std::vector<std::string> added;     // the names the boards got in the book
  std::vector<std::string> problems;  // "line N: ..." for each board left out or renamed
};

// Adds the list's boards to book; a board whose name is taken is left out.
ImportResult ImportDialingList(const std::string& text, Book& book);

}  // namespace dorvane
