#include "safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "console/console.h"

namespace {

// Symbolic links followed at most, as the kernel allows.
constexpr int kMaxLinks = 40;

// The directory a new entry at `path` goes into, as the kernel resolves it.
std::string DirectoryOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  path.resize(slash);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.empty() ? "/" : path;
}

// Where the symbolic link at `path` points, taken from the link's directory.
bool ReadLink(const std::string& path, std::string& target) {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0) return false;
  std::string to(buffer.data(), static_cast<size_t>(n));
  target = to.front() == '/' ? to : DirectoryOf(path) + "/" + to;
  return true;
}

// The last name on the way, once every symbolic link is followed.
std::string FinalName(std::string path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || !ReadLink(path, path)) break;
  }
  return path;
}

// A FIFO opened by the check, held until the write so that its reader does
// not see the end of the file before the application comes.
struct KeptFile {
  int Fd = -1;
  std::string Path;
};
KeptFile Kept;

// Opening never waits: a FIFO without a reader is refused at once (ENXIO),
// a device that would wait for a line is opened all the same.
int OpenWithoutWaiting(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0666);
}

bool SharedAndSticky(const struct stat& dir) { return (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

// The kernel's protected-regular and protected-FIFOs rule, kept whether or
// not the kernel has it on: in a sticky, world-writable directory a file or
// FIFO of another user's (who made it there to read what comes) is opened
// only when it belongs to the directory's owner. `file` is what stands at
// `path`, links followed.
bool RefusedOtherUsersFile(const std::string& path, const struct stat& file) {
  if (!S_ISREG(file.st_mode) && !S_ISFIFO(file.st_mode)) return false;
  if (file.st_uid == ::geteuid()) return false;
  struct stat dir {};
  return ::stat(DirectoryOf(FinalName(path)).c_str(), &dir) == 0 && SharedAndSticky(dir) &&
         file.st_uid != dir.st_uid;
}

int OpenFollowingTheLinkRule(const std::string& path, int& fd) {
  // Truncated only once the file is known to be one that may be written.
  const int flags = O_CREAT;
  // A link is looked at before it is followed, and the kernel's sticky bit
  // keeps anyone else from swapping it in between.
  fd = OpenWithoutWaiting(path, flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    if (RefusedLinkOnTheWay(path)) return EACCES;
    fd = OpenWithoutWaiting(path, flags);
  }
  return fd < 0 ? errno : 0;
}

}  // namespace

namespace {

// A link the kernel's protected-symlinks rule refuses to follow: in a sticky,
// world-writable directory, and neither the caller's nor the directory's
// owner's. `directory` is where the link lies, links resolved.
bool RefusedLink(const struct stat& link, const std::string& directory) {
  struct stat dir {};
  return link.st_uid != ::geteuid() && ::stat(directory.c_str(), &dir) == 0 && SharedAndSticky(dir) &&
         link.st_uid != dir.st_uid;
}

// The names of a path, in order; empty ones and "." left out.
std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  for (size_t at = 0; at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at && path.compare(at, slash - at, ".") != 0) names.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return names;
}

}  // namespace

// Checked for every link the kernel would follow on the way to `path`, the
// folders on the way as much as the last name, so that nobody can plant a
// link in a shared directory (such as /tmp) that sends the application, or a
// folder it goes into, over a file of the sysop's. The walk resolves each
// name in turn as the kernel does, so a link is judged in the directory it
// really lies in.
bool RefusedLinkOnTheWay(const std::string& path) {
  if (path.empty()) return false;
  std::string at = path.front() == '/' ? "" : ".";
  std::vector<std::string> left = NamesOf(path);
  std::reverse(left.begin(), left.end());
  for (int hops = 0; !left.empty();) {
    const std::string name = std::move(left.back());
    left.pop_back();
    if (name == "..") {
      // The root's parent is the root; above the current directory the
      // path goes on upwards.
      if (at == "." || (at.size() >= 3 && at.compare(at.size() - 3, 3, "/..") == 0)) {
        at += "/..";
      } else if (!at.empty()) {
        at = DirectoryOf(at);
        if (at == "/") at.clear();
      }
      continue;
    }
    const std::string next = at + "/" + name;
    struct stat link {};
    if (::lstat(next.c_str(), &link) != 0) return false;  // nothing more to follow
    if (!S_ISLNK(link.st_mode)) {
      at = next;
      continue;
    }
    if (RefusedLink(link, at.empty() ? "/" : at)) return true;
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink(next.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0 || ++hops > kMaxLinks) return false;
    const std::string target(buffer.data(), static_cast<size_t>(n));
    std::vector<std::string> more = NamesOf(target);
    left.insert(left.end(), more.rbegin(), more.rend());
    if (target.front() == '/') at.clear();
  }
  return false;
}

int CheckWritable(const std::string& path) {
  ReleaseKeptFile();
  if (RefusedLinkOnTheWay(path)) return EACCES;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // Replacing needs only the file itself to be writable.
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (RefusedOtherUsersFile(path, st)) return EACCES;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (S_ISSOCK(st.st_mode)) return ENXIO;
    if (S_ISFIFO(st.st_mode)) {
      const int fd = OpenWithoutWaiting(path, 0);
      if (fd < 0) return errno;
      Kept = {fd, path};
    }
    return 0;
  }
  if (errno != ENOENT) return errno;
  // Nothing there yet (or a link to nothing): its directory must take a new
  // file, and a name ending in a slash can only be a directory.
  const std::string name = FinalName(path);
  if (name.back() == '/') return EISDIR;
  const std::string dir = DirectoryOf(name);
  struct stat d {};
  if (::stat(dir.c_str(), &d) != 0) return errno;
  if (!S_ISDIR(d.st_mode)) return ENOTDIR;
  // A directory removed while it is current takes no new entries.
  if (d.st_nlink == 0) return ENOENT;
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

void ReleaseKeptFile() {
  if (Kept.Fd >= 0) ::close(Kept.Fd);
  Kept = {};
}

int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      ConsoleWaitWritable(fd);
      continue;
    }
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A FIFO whose reader has gone answers a write with SIGPIPE, which would end
// the program before the error could be reported and the application shown.
// Held back while the file is written and then taken away unseen, it leaves
// EPIPE.
SafeWrite::SafeWrite() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_, &previousMask_);
  sigset_t pending;
  sigpending(&pending);
  pipePendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
}

SafeWrite::~SafeWrite() {
  if (fd_ >= 0) ::close(fd_);
  if (!pipePendingBefore_) {
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
  }
  // Only SIGPIPE goes back as it was: signals held meanwhile for other
  // reasons (the draft's keep) are let go by whoever held them.
  if (sigismember(&previousMask_, SIGPIPE) != 1) sigprocmask(SIG_UNBLOCK, &pipe_, nullptr);
}

int SafeWrite::Open(const std::string& path) {
  if (Kept.Fd >= 0 && Kept.Path == path) {
    fd_ = std::exchange(Kept, {}).Fd;
  } else {
    ReleaseKeptFile();
    if (const int err = OpenFollowingTheLinkRule(path, fd_)) return err;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  if (RefusedOtherUsersFile(path, st)) return EACCES;
  if (!S_ISREG(st.st_mode)) return 0;
  if (::ftruncate(fd_, 0) != 0) return errno;
  // A regular file never makes a write wait; only slow files stay non-blocking.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return 0;
}

int SafeWrite::Close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }
