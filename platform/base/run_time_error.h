#pragma once
// Numbered run-time errors: every failing service reports one, and one
// handler decides what each number means.
#include <exception>
#include <string>

namespace dorvane {

// The run-time error numbers the system raises by name.
inline constexpr int kIllegalFunctionCall = 5;  // illegal function call (a text service's bad argument)
inline constexpr int kOverflow = 6;             // overflow
inline constexpr int kSubscriptOutOfRange = 9;  // subscript out of range
inline constexpr int kOutOfStringSpace = 14;    // out of string space (a text line too long)
inline constexpr int kDeviceTimeout = 24;       // device timeout (CTS/DSR missing)
inline constexpr int kFieldOverflow = 50;       // field overflow
inline constexpr int kBadFileNumber = 52;       // bad file number (a channel not open)
inline constexpr int kFileNotFound = 53;        // file not found
inline constexpr int kBadFileMode = 54;         // bad file mode
inline constexpr int kDeviceIoError = 57;       // device I/O error: ignored by the error handler
inline constexpr int kInputPastEnd = 62;        // input past end of file
inline constexpr int kBadRecordNumber = 63;     // bad record number
inline constexpr int kBadFileName = 64;         // bad file name
inline constexpr int kDeviceUnavailable = 68;   // device unavailable
inline constexpr int kBufferOverflow = 69;      // communication buffer overflow
inline constexpr int kDiskMediaError = 72;      // disk-media error
inline constexpr int kAccessError = 75;         // path/file access error
inline constexpr int kPathNotFound = 76;        // path not found
inline constexpr int kAbandon = 150;            // the system's own: Esc abandons an automatic function

class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int number, std::string cause = "");
  int number() const { return number_; }
  // The cause in the system's own terms, for the user once the error
  // screen has ended the program ("/dev/ttyUSB0: No such file or
  // directory"); empty when the service knew no more than the number.
  const std::string& cause() const { return cause_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string cause_;
  std::string text_;
};

// Raises run-time error n (named apart from C's raise(), which signals).
[[noreturn]] void raise_error(int number);
[[noreturn]] void raise_error(int number, std::string cause);

// The DOS error number for an operating-system errno (see run_time_error.cpp).
int DosErrorFromErrno(int errno_value);
// The same for the open of a device (the serial port): "no such device"
// failures are 68, device unavailable, instead of the file numbers.
int DosDeviceErrorFromErrno(int errno_value);
// The same for connecting to a board on the network (the telnet link): its
// failures have numbers of their own, the rest are as for a device.
int DosNetworkErrorFromErrno(int errno_value);
// A board's host name that does not resolve (the resolver has no errno).
inline constexpr int kHostNameNotFound = 151;
// A connect that fails, by what the network said.
inline constexpr int kConnectionRefused = 152;
inline constexpr int kConnectionTimedOut = 153;
inline constexpr int kNoRouteToBoard = 154;
// A board reached over SSH fails in two more ways, and its client may fail
// in ways of its own (see run_time_error.cpp).
inline constexpr int kHostKeyNotAccepted = 155;
inline constexpr int kAuthenticationFailed = 156;
inline constexpr int kSshClientFailed = 157;

// raise_error(DosErrorFromErrno(errno)); with a subject, the cause is the subject
// and the system's message for errno ("DORVANE.CFG: Permission denied").
[[noreturn]] void raise_from_errno(int errno_value);
[[noreturn]] void raise_from_errno(int errno_value, const std::string& subject);

}  // namespace dorvane
