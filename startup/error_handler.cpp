#include "startup/error_handler.h"

#include <cstring>
#include <string>

#include "platform/run_time_error.h"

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

void ErrorHandler(Session& s, int number, const std::string& cause) {
  if (number == kAbandon || number == kDeviceIoError) return;
  std::string message = CauseLine(s, number, cause);
  switch (number) {
    case kFileNotFound:
      FileNotFoundScreen(s, std::move(message));
    case kBadFileName:
      ErrorTypeScreen(s, kBadFileNameLines, std::move(message));
    case kDeviceUnavailable:
      ErrorTypeScreen(s, kDeviceUnavailableLines, std::move(message));
    default:
      GeneralErrorScreen(s, number, std::move(message));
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
