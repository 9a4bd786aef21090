/*
 * Builds the exception that ends the program on an error, with its status and report line, and
 * maps errno values to the I/O error numbers used as status.
 */
#include "run_error.h"

#include <cerrno>
#include <cstdio>

std::string RunTimeErrorLine(int code, ErrorPlace place) {
  char line[64];
  // The remainder keeps the number to three digits; the Status set by RunTimeError keeps the full
  // code.
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code % 1000,
                static_cast<unsigned>(place.Segment), static_cast<unsigned>(place.Offset));
  return line;
}

int IoErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return IoError::PathNotFound;
    case EMFILE:
    case ENFILE:
      return IoError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return IoError::AccessDenied;
    case EROFS:
      return IoError::WriteProtected;
    case ENXIO:
      return IoError::NotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    // Any unlisted value, even 0, becomes 101, so call this only after a failure.
    default:
      return IoError::DiskWriteError;
  }
}

void RunTimeError(int code, ErrorPlace place) {
  throw ProgramStop{code, RunTimeErrorLine(code, place)};
}
