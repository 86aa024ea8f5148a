#include "platform/base/run_time_error.h"

#include <cerrno>
#include <cstring>

namespace dorvane {

RunTimeError::RunTimeError(int number, std::string cause)
    : number_(number),
      cause_(std::move(cause)),
      text_("run-time error " + std::to_string(number) + (cause_.empty() ? "" : ": " + cause_)) {}

void raise_error(int number) { throw RunTimeError(number); }
void raise_error(int number, std::string cause) { throw RunTimeError(number, std::move(cause)); }

namespace {

// The one table from operating-system errors to the DOS numbers the error
// screens know. "file" is the number for a file or directory access, "device"
// the number for opening a device (the serial port), where a missing node or
// absent hardware is device unavailable. Anything not listed keeps a number
// of its own, 200 + errno, so the general error screen still tells failures
// apart. A missing directory in a path (ENOENT for the directory, not the
// file) is told apart by the file services, which know the path: 76.
struct ErrnoMapping {
  int errno_value;
  int file;
  int device;
};

// Laid out by hand, a column to each field.
// clang-format off
constexpr ErrnoMapping kErrnoTable[] = {
    //  errno         file  device     DOS meaning
    {ENOENT,          53,   68},   // file not found / device unavailable
    {ENOTDIR,         76,   68},   // path not found
    {ENXIO,           68,   68},   // device unavailable
    {ENODEV,          68,   68},   // device unavailable
    {EACCES,          75,   75},   // path/file access error
    {EPERM,           75,   75},   // path/file access error
    {EISDIR,          75,   75},   // path/file access error (a directory)
    {EBUSY,           75,   75},   // path/file access error (in use)
    {ETXTBSY,         75,   75},   // path/file access error (in use)
    {EROFS,           70,   70},   // permission denied (write-protected)
    {ENOSPC,          61,   61},   // disk full
    {EDQUOT,          61,   61},   // disk full
    {EFBIG,           61,   61},   // disk full (the file can grow no more)
    {EIO,             57,   68},   // device I/O error / no hardware behind the node
    {ETIMEDOUT,       24,   24},   // device timeout
    {EEXIST,          58,   58},   // file already exists
    {EMFILE,          67,   67},   // too many files
    {ENFILE,          67,   67},   // too many files
    {ENAMETOOLONG,    64,   64},   // bad file name
    {EINVAL,          64,   64},   // bad file name
    {ELOOP,           64,   64},   // bad file name (a link cycle)
};
// clang-format on

// Connecting to a board on the network fails in ways a serial port never
// does; the numbers, above the system's own 150, are this program's:
//   151 host name not found (resolver failure, no errno; kHostNameNotFound)
//   152 connection refused, 153 connection timed out, 154 no route to the board.
// A board reached over SSH has the same four, as its client reports them, and:
//   155 host key not accepted (changed since it was recorded, or refused at
//       the client's question), 156 authentication failed, 157 the SSH client
//       could not start or ended before the session began for another reason.
struct NetworkMapping {
  int errno_value;
  int number;
};

constexpr NetworkMapping kNetworkTable[] = {
    {ECONNREFUSED, kConnectionRefused}, {ETIMEDOUT, kConnectionTimedOut}, {ENETUNREACH, kNoRouteToBoard},
    {EHOSTUNREACH, kNoRouteToBoard},    {ENETDOWN, kNoRouteToBoard},      {EADDRNOTAVAIL, kNoRouteToBoard},
};

const ErrnoMapping* Find(int e) {
  for (const ErrnoMapping& m : kErrnoTable)
    if (m.errno_value == e) return &m;
  return nullptr;
}

}  // namespace

int DosErrorFromErrno(int e) {
  const ErrnoMapping* m = Find(e);
  return m ? m->file : 200 + e;
}

int DosDeviceErrorFromErrno(int e) {
  const ErrnoMapping* m = Find(e);
  return m ? m->device : 200 + e;
}

int DosNetworkErrorFromErrno(int e) {
  for (const NetworkMapping& m : kNetworkTable)
    if (m.errno_value == e) return m.number;
  return DosDeviceErrorFromErrno(e);
}

void raise_from_errno(int errno_value) { raise_error(DosErrorFromErrno(errno_value)); }

void raise_from_errno(int errno_value, const std::string& subject) {
  raise_error(DosErrorFromErrno(errno_value), subject + ": " + std::strerror(errno_value));
}

}  // namespace dorvane
