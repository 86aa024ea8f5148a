#include "platform/run_time_error.h"

#include <cerrno>

namespace dorvane {

RunTimeError::RunTimeError(int number)
    : number_(number), text_("run-time error " + std::to_string(number)) {}

void raise(int number) { throw RunTimeError(number); }

// The errno values the system can tell apart, as the DOS numbers its error
// screens know. Anything else keeps a number of its own, 200 + errno, so the
// general error screen still shows which failure it was.
int DosErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return 53;        // file not found
    case ENOTDIR: return 76;       // path not found
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY: return 75;         // path/file access error
    case EROFS: return 70;         // permission denied (write-protected)
    case ENOSPC:
    case EDQUOT: return 61;        // disk full
    case EIO: return 57;           // device I/O error
    case ENXIO:
    case ENODEV: return 68;        // device unavailable
    case ETIMEDOUT: return 24;     // device timeout
    case EEXIST: return 58;        // file already exists
    case EMFILE:
    case ENFILE: return 67;        // too many files
    case ENAMETOOLONG:
    case EINVAL: return 64;        // bad file name
    default: return 200 + e;
  }
}

void raise_from_errno(int errno_value) { raise(DosErrorFromErrno(errno_value)); }

}  // namespace dorvane
