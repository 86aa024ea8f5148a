#include "startup/error_handler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/run_time_error.h"

namespace dorvane {
namespace {

Text Num(int n) { return std::to_string(n); }

[[noreturn]] void End(Session& s, std::string message) {
  s.p.close_all();
  s.p.process->end(1, std::move(message));
}

// What the numbers mean, for a cause line when the error brought none.
struct Meaning {
  int number;
  const char* text;
};

constexpr Meaning kMeanings[] = {
    {kIllegalFunctionCall, "illegal function call"},
    {kOverflow, "overflow"},
    {kSubscriptOutOfRange, "subscript out of range"},
    {kOutOfStringSpace, "a text line too long"},
    {kDeviceTimeout, "device timeout: Clear To Send or Data Set Ready stayed missing"},
    {kFieldOverflow, "field overflow"},
    {kBadFileNumber, "bad file number"},
    {kFileNotFound, "file not found"},
    {kBadFileMode, "bad file mode"},
    {58, "file already exists"},
    {61, "disk full"},
    {kInputPastEnd, "input past end of file"},
    {kBadRecordNumber, "bad record number"},
    {kBadFileName, "bad file name"},
    {kDeviceUnavailable, "device unavailable"},
    {67, "too many files"},
    {kBufferOverflow, "the receive buffer overflowed"},
    {70, "permission denied (write-protected)"},
    {kDiskMediaError, "disk-media error (an input/output error)"},
    {kAccessError, "access denied"},
    {kPathNotFound, "path not found"},
    {kHostNameNotFound, "host name not found"},
    {kConnectionRefused, "connection refused"},
    {kConnectionTimedOut, "connection timed out"},
    {kNoRouteToBoard, "no route to the board"},
    {kHostKeyNotAccepted, "the board's host key was not accepted"},
    {kAuthenticationFailed, "authentication failed"},
    {kSshClientFailed, "the SSH client failed"},
};

std::string MeaningOf(const Session& s, int number) {
  // A stall on a line without modem lines is the far side's, not the modem's.
  if (number == kDeviceTimeout && s.p.link && !s.p.link->has_modem_lines())
    return "device timeout: the far side stopped reading what was sent";
  for (const Meaning& m : kMeanings)
    if (m.number == number) return m.text;
  if (number > 200) return std::strerror(number - 200);  // an errno without a number of its own
  return "";
}

// Entries 2, 3, ... of FilesInUse up to the first empty one, from row 6 on.
void ListFurtherFiles(Session& s, bool in_capitals) {
  for (int k = 2; k <= 10 && !s.FilesInUse[k].empty(); ++k) {
    const Text& name = s.FilesInUse[k];
    s.Write(s.EscPrefix + Num(k + 4) + ";22H" + (in_capitals ? upper(name) : name) + "\r\n");
  }
}

[[noreturn]] void FileNotFoundScreen(Session& s, std::string message) {
  const Text& E = s.EscPrefix;
  s.Write(E + "1;31;40m" + E + "3;5H" + "A FILE WAS NOT FOUND!" + "\r\n");
  s.Write(E + "0;37;40m" + E + "5;5H" + "Current File(s): " + s.FilesInUse[1] + "\r\n");
  ListFurtherFiles(s, true);
  ExitSequence(s, 1, std::move(message));
}

// The screens of errors 64 and 68: the title bar, a heading, the lines of
// advice, and "Returning you to DOS" on row 16. They end without the
// ExitSequence.
struct ScreenLine {
  const char* position;  // row ";" column
  bool bright;
  const char* text;
};

constexpr ScreenLine kBadFileNameLines[] = {
    {"3;1", true, "Error Type: 64 [BAD FILE NAME]"},
    {"5;3", false, "The most likely cause for this error is a non-existant COM PORT, or an"},
    {"6;3", false, "invalid baud rate. The possible selections are below:"},
    {"8;10", false, "Baud Rates: 75,110,150,300,600,1200,1800,4800,9600,19200,"},
    {"9;22", false, "38400,57600 AND 115200"},
    {"11;10", false, "Com Ports: 1,2,3,4"},
    {"13;1", true, "If you have all of the above listed correctly, please send a message to the"},
    {"14;1", true, "author stating your hardware types and command line parameters."},
};

constexpr ScreenLine kDeviceUnavailableLines[] = {
    {"3;1", true, "Error Type: 68 [DEVICE UNAVAILABLE]"},
    {"5;3", false, "The most likely cause for this error is a multi-tasker. Unfortunately"},
    {"6;3", false, "the only fix currently is to disable your multi-tasker and try again. :("},
};

template <size_t N>
[[noreturn]] void ErrorTypeScreen(Session& s, const ScreenLine (&lines)[N], std::string message) {
  const Text& E = s.EscPrefix;
  const Text normal = E + "0;37;40m", bright = E + "1;37;40m";
  s.Write(bright + E + "2J" + s.TitleBar);
  for (const ScreenLine& line : lines)
    s.Write(E + line.position + "H" + (line.bright ? bright : normal) + line.text + "\r\n");
  s.Write(E + "16;1H" + normal + "Returning you to DOS");
  s.p.console.cursor_to(17, 1);
  End(s, std::move(message));
}

// ErrorDeviceText stays empty on this system: a failing device shows only as
// the errno of the access, with nothing that names the device.
[[noreturn]] void GeneralErrorScreen(Session& s, int number, std::string message) {
  const Text& E = s.EscPrefix;
  s.Write(E + "1;37;40m" + E + "2J" + s.TitleBar + "\r\n");
  s.Write(E + "1;31;40m" + E + "3;5H" + "AN ERROR WAS ENCOUNTERED!!" + "\r\n");
  s.Write(E + "0;37;40m");
  s.Write(E + "4;10H" + "ERROR CODE:" + " " + Num(number) + " " + " at line " + s.ErrorDeviceText + "\r\n");
  s.Write(E + "5;10H" + "   FILE(S): " + s.FilesInUse[1] + "\r\n");
  ListFurtherFiles(s, false);
  ExitSequence(s, 1, std::move(message));
}

}  // namespace

std::string CauseLine(const Session& s, int number, const std::string& cause) {
  const std::string n = " (error " + Num(number) + ")";
  if (!cause.empty()) return "dorvane: " + cause + n;
  std::string meaning = MeaningOf(s, number);
  std::string line = "dorvane: " + (meaning.empty() ? "run-time error " + Num(number) : meaning + n);
  int k = 1;  // the last file of the list the screens show
  while (k < 10 && !s.FilesInUse[k + 1].empty()) ++k;
  if (k >= 2) line += ", with " + s.FilesInUse[k];
  return line;
}

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  for (size_t at = 0; at < line.size();) {
    size_t blank = line.find(' ', at);
    if (blank == std::string::npos) blank = line.size();
    if (blank > at) words.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

// Words up to this long are words, not names: they are never shortened.
constexpr size_t kShortWord = 16;

// Rows of at most width columns, filled word by word; a word longer than a
// row is cut across rows.
std::vector<std::string> Folded(const std::vector<std::string>& words, size_t width) {
  std::vector<std::string> rows;
  std::string row;
  for (std::string word : words) {
    if (!row.empty() && row.size() + 1 + word.size() > width) rows.push_back(std::exchange(row, ""));
    if (!row.empty()) row += ' ';
    while (row.size() + word.size() > width) {
      size_t room = width - row.size();
      rows.push_back(row + word.substr(0, room));
      row.clear();
      word.erase(0, room);
    }
    row += word;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

}  // namespace

std::string FitCauseLine(const std::string& line, int width, int rows) {
  const size_t w = static_cast<size_t>(std::max(width, 8));
  const size_t most = static_cast<size_t>(std::max(rows, 1));
  std::vector<std::string> words = Words(line);
  std::vector<std::string> folded = Folded(words, w);
  while (folded.size() > most) {
    // The longest word gives up its middle; its start and end (a path's
    // file name) stay readable.
    auto longest = std::max_element(words.begin(), words.end(),
                                    [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (longest->size() <= kShortWord) {
      // Only words left: the words before the error number give way, so that
      // the line's start, which says what failed, and the number stay.
      if (words.size() < 4) {
        folded.resize(most);
        break;
      }
      const size_t before_number = words.size() - 2;
      if (words[before_number - 1] == "...")
        words.erase(words.begin() + static_cast<long>(before_number) - 2);
      else
        words[before_number - 1] = "...";
      folded = Folded(words, w);
      continue;
    }
    size_t keep = longest->size() - 4;  // one character out, "..." in
    size_t head = keep / 3;
    *longest = longest->substr(0, head) + "..." + longest->substr(longest->size() - (keep - head));
    folded = Folded(words, w);
  }
  std::string out;
  for (const std::string& row : folded) out += (out.empty() ? "" : "\n") + row;
  return out;
}

int RowsForCauseLine(const VirtualDisplay& display) {
  auto blank = [&](int r) { return display.row_text(r).find_first_not_of(' ') == std::string::npos; };
  int top_blank = 0;
  while (top_blank < kRows && blank(top_blank + 1)) ++top_blank;
  // The terminal is given back on the row below the cursor's.
  int below = kRows - std::clamp(display.row, 1, kRows);
  return std::max(1, below + top_blank - 1);
}

void ErrorHandler(Session& s, int number, const std::string& cause) {
  if (number == kAbandon || number == kDeviceIoError) return;
  std::string message = CauseLine(s, number, cause);
  switch (number) {
    case kFileNotFound: FileNotFoundScreen(s, std::move(message));
    case kBadFileName: ErrorTypeScreen(s, kBadFileNameLines, std::move(message));
    case kDeviceUnavailable: ErrorTypeScreen(s, kDeviceUnavailableLines, std::move(message));
    default: GeneralErrorScreen(s, number, std::move(message));
  }
}

void ExitSequence(Session& s, int exit_code, std::string message) {
  const Text& E = s.EscPrefix;
  s.Write("\r\r\n");
  s.Write(E + "25;1H" + E + "0;37;40m" + repeat_char(79, ' '));
  s.Write(E + "25;1H" + E + "0;37;40mReturning to DOS. . ." + "\r\n");
  s.p.close_all();
  s.p.console.cursor_to(24, 1);
  s.p.process->end(exit_code, std::move(message));
}

}  // namespace dorvane
