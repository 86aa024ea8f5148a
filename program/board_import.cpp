/*
 * Turns another program's INI text into book entries in two passes. The first gathers each
 * section's known keys as plain text, and the second makes a name and an address from them and
 * checks the result against the book. Accepted boards join the book at once, so later ones in the
 * same list are checked against them too. The book changes in memory alone, and saving it is left
 * to the caller.
 */
#include "program/board_import.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace dorvane {
namespace {

// The cast to unsigned char is needed because isspace is undefined for negative values, which a
// plain char may hold for bytes above 127.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One section's values as they stood in the list. The line is that of the section's header and
// serves the problem messages.
struct Listed {
  int line = 0;
  std::string name, address, port, type, user, comment;
};

// A name the book can keep: what a folder name cannot hold becomes "-".
std::string BookName(const std::string& name) {
  // Bad characters are replaced one for one, then leading dots and blanks and trailing blanks are
  // dropped, and the rest is cut to 40 characters: " ..My/BBS: 1 " becomes "My-BBS- 1". Without
  // leading dots the name cannot be "..", which as a folder would lead upwards.
  std::string out;
  for (char c : name)
    out += std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '.' ? c : '-';
  size_t first = out.find_first_not_of(". ");
  out = first == std::string::npos ? "" : out.substr(first);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.substr(0, 40);
}

// The address dorvane takes for a listed board, or "" with why.
std::string AddressOf(const Listed& b, std::string* problem) {
  std::string type = Lower(b.type.empty() ? "telnet" : b.type);
  if (b.address.empty()) {
    *problem = "no Address";
    return "";
  }
  if (b.address.find("://") != std::string::npos) return b.address;  // already a dorvane address
  std::string port = b.port.empty() ? "" : ":" + b.port;
  // An IPv6 address is written in brackets; a HOST:PORT keeps its own port.
  size_t colons = static_cast<size_t>(std::count(b.address.begin(), b.address.end(), ':'));
  // "::1" with port 23 gives "[::1]:23", while "host:2323" has a single colon and so loses the
  // separate port. An address already in brackets is not wrapped again.
  std::string host = colons > 1 && b.address.front() != '[' ? "[" + b.address + "]" : b.address;
  if (colons == 1) port.clear();
  if (type == "telnet") return "telnet://" + host + port;
  if (type == "ssh") return "ssh://" + (b.user.empty() ? "" : b.user + "@") + host + port;
  if (type == "serial") {
    // COM1 to COM4 in any case become a bare digit, so "com2" gives "2". Another address, such as
    // a device path, is passed on unchanged, and the port is not used.
    std::string upper_address = b.address;
    for (char& c : upper_address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper_address.size() == 4 && upper_address.rfind("COM", 0) == 0 && upper_address[3] >= '1' &&
        upper_address[3] <= '4')
      return std::string(1, upper_address[3]);
    return b.address;
  }
  *problem = "ConnectionType \"" + b.type + "\" is not telnet, SSH or serial";
  return "";
}

}  // namespace

ImportResult ImportDialingList(const std::string& text, Book& book) {
  ImportResult result;
  std::vector<Listed> listed;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::string line = Trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      Listed b;
      b.line = number;
      b.name = Trimmed(line.substr(1, line.size() - 2));
      listed.push_back(b);
      continue;
    }
    size_t equals = line.find('=');
    if (listed.empty() || equals == std::string::npos) continue;  // another program's own lines
    // Splits at the first "=", so a value may itself contain one. When a key is repeated in a
    // section, the last value wins.
    std::string key = Lower(Trimmed(line.substr(0, equals))), value = Trimmed(line.substr(equals + 1));
    Listed& b = listed.back();
    if (key == "address") b.address = value;
    if (key == "port") b.port = value;
    if (key == "connectiontype") b.type = value;
    if (key == "username") b.user = value;
    if (key == "comment") b.comment = value;
  }
  for (const Listed& b : listed) {
    const std::string where = "line " + std::to_string(b.line) + ": [" + b.name + "] ";
    BoardEntry entry;
    entry.name = BookName(b.name);
    std::string problem;
    entry.address = AddressOf(b, &problem);
    if (entry.address.empty()) {
      result.problems.push_back(where + problem + "; left out");
      continue;
    }
    entry.user = b.user;
    entry.comment = b.comment;
    // book.entries already holds the boards accepted earlier in this loop, so two names that
    // BookName makes equal are compared here as well.
    problem = EntryProblem(entry, book.entries);
    if (!problem.empty()) {
      result.problems.push_back(where + problem + "; left out");
      continue;
    }
    // Noted after the entry has been accepted, so a board that is left out gets one problem line
    // and not two.
    if (entry.name != b.name) result.problems.push_back(where + "is called \"" + entry.name + "\" in the book");
    // The name is copied here because the next line moves the entry away.
    result.added.push_back(entry.name);
    book.entries.push_back(std::move(entry));
  }
  return result;
}

}  // namespace dorvane
