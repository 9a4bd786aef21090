#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace {

// A run that has just taken the lock writes its process next; this long is
// waited for that before its process is called unknown.
constexpr int kHolderWaits = 20;
constexpr long kHolderWaitNs = 5'000'000;

struct LockText {
  pid_t Pid = 0;
  std::string Application;
};

// "<pid>\n<application>\n"; nothing where the file holds no such text.
LockText ReadLockText(int fd) {
  std::array<char, 8192> buffer{};
  const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), 0);
  if (n <= 0) return {};
  const std::string text(buffer.data(), static_cast<size_t>(n));
  const size_t first = text.find('\n');
  if (first == std::string::npos || first == 0 || text.back() != '\n') return {};
  LockText read;
  for (size_t i = 0; i < first; ++i) {
    if (text[i] < '0' || text[i] > '9' || read.Pid > 99'999'999) return {};
    read.Pid = read.Pid * 10 + (text[i] - '0');
  }
  read.Application = text.substr(first + 1, text.size() - first - 2);
  return read;
}

LockText AwaitLockText(int fd) {
  LockText read = ReadLockText(fd);
  for (int wait = 0; read.Pid == 0 && wait < kHolderWaits; ++wait) {
    const timespec pause{0, kHolderWaitNs};
    ::nanosleep(&pause, nullptr);
    read = ReadLockText(fd);
  }
  return read;
}

// The file the lock was taken on is still the one at its name: a run that
// ended may have removed it between the open and the lock.
bool StillThere(int folderFd, const std::string& name, int fd) {
  struct stat held {}, there {};
  return ::fstat(fd, &held) == 0 && ::fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

RunLockTry Failed(int err, int fd = -1) {
  if (fd >= 0) ::close(fd);
  return {RunLockTry::Outcome::Failed, -1, 0, err};
}

}  // namespace

RunLockTry TakeRunLock(int folderFd, const std::string& name, const std::string& application) {
  // A file removed under the open is opened anew, a few times at most.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Failed(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return Failed(errno, fd);
      const LockText holder = AwaitLockText(fd);
      ::close(fd);
      if (!holder.Application.empty() && holder.Application != application) return {RunLockTry::Outcome::Another};
      return {RunLockTry::Outcome::Held, -1, holder.Pid, 0};
    }
    if (!StillThere(folderFd, name, fd)) {
      ::close(fd);
      continue;
    }
    const LockText before = ReadLockText(fd);
    if (!before.Application.empty() && before.Application != application) {
      ::close(fd);
      return {RunLockTry::Outcome::Another};
    }
    // Who holds it is only told; a full disk that keeps it from being
    // written leaves the lock as good.
    const std::string text = std::to_string(::getpid()) + "\n" + application + "\n";
    if (::ftruncate(fd, 0) == 0) {
      const ssize_t ignored = ::pwrite(fd, text.data(), text.size(), 0);
      (void)ignored;
    }
    return {RunLockTry::Outcome::Taken, fd, 0, 0};
  }
  return Failed(EAGAIN);
}

void LetGoOfRunLock(int folderFd, const std::string& name, int fd, bool remove) {
  if (fd < 0) return;
  if (remove) ::unlinkat(folderFd, name.c_str(), 0);
  ::close(fd);
}
