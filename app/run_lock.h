// One run per application file: an flock on a small file beside the
// application's draft, which names the process holding it. The kernel lets
// go of it however the run ends, SIGKILL included, so it is never stale, and
// a second run on the same application is refused instead of keeping its
// draft over the first one's.
#pragma once

#include <sys/types.h>

#include <string>

struct RunLockTry {
  enum class Outcome {
    Taken,    // this run holds it: Fd
    Held,     // a live run of the same application holds it: Holder
    Another,  // the file is another application's lock (their names met)
    Failed,   // it could not be taken: Error
  } What = Outcome::Failed;
  int Fd = -1;
  pid_t Holder = 0;  // 0 where that run has not written its process yet
  int Error = 0;
};

// Tries the lock file `name` in the folder open at folderFd for the
// application at its absolute path `application`, never waiting for it.
RunLockTry TakeRunLock(int folderFd, const std::string& name, const std::string& application);
// Lets go of a lock taken; with `remove`, its file goes first, while it is
// still held, so that no run can take a lock on a file that is gone.
void LetGoOfRunLock(int folderFd, const std::string& name, int fd, bool remove);
