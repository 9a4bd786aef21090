// Writing a file at a path the sysop gave without being led astray: no
// planted link followed, no other user's file written in a shared directory,
// a FIFO never waited for at the open and held from the check to the write,
// SIGPIPE held back while writing. Failures come back
// as errno values, so that each caller decides what a failure means.
#pragma once

#include <signal.h>

#include <string>
#include <string_view>

// The errno that creating or replacing a file at `path` would give, 0 when
// it can be done; creates and changes nothing. A FIFO found here is opened
// (never blocking) and kept open for the write, so its reader stays.
int CheckWritable(const std::string& path);
// Closes a FIFO kept by the check and not written.
void ReleaseKeptFile();

// The kernel's protected-symlinks rule, kept whether or not the kernel has it
// on: true when a link the kernel would follow on the way to `path` (as a
// folder on the way or as the last name) lies in a sticky, world-writable
// directory and belongs neither to the caller nor to the directory's owner.
bool RefusedLinkOnTheWay(const std::string& path);

// Writes `bytes` whole to `fd`: 0, or the errno of the write that failed. A
// file that takes them slowly (a FIFO, a device) is waited for through the
// console, so Ctrl-Break and a hangup still stop the program.
int WriteAll(int fd, std::string_view bytes);

// One file opened for writing, created or truncated, and closed again; a stop
// that passes through closes it. SIGPIPE is held back for the object's life:
// a FIFO whose reader has gone gives EPIPE, an ordinary write error.
class SafeWrite {
 public:
  SafeWrite();
  ~SafeWrite();
  SafeWrite(const SafeWrite&) = delete;
  SafeWrite& operator=(const SafeWrite&) = delete;

  // Takes over the FIFO the check kept for `path`, or opens the file under
  // the link rule, never waiting; 0 or the errno.
  int Open(const std::string& path);
  int Write(std::string_view bytes) { return WriteAll(fd_, bytes); }
  int Close();

 private:
  sigset_t pipe_{};
  sigset_t previousMask_{};
  bool pipePendingBefore_ = false;
  int fd_ = -1;
};
