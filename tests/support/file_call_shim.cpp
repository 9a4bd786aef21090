// Preloaded into a run of the program (LD_PRELOAD), it writes down the
// calls that put files into one folder and can make one of them fail, so a
// test sees what reaches the disk and in which order without trusting the
// program's own account of it.
//
//   JOINKIT_SHIM_FOLDER  the folder watched (an absolute path)
//   JOINKIT_SHIM_LOG     the file the calls are written to, one a line:
//                        "write NAME", "fsync NAME", "rename NAME NAME" (for
//                        rename and renameat), where
//                        NAME is "folder" for the folder itself, "temporary"
//                        for a hidden file in it, else the file's name
//   JOINKIT_SHIM_FAIL    CALL:N, the Nth call of CALL (write, fsync or rename)
//                        on a temporary file fails with ENOSPC
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The watched folder's name for a path in it; "" for anything else.
std::string NameIn(const std::string& path) {
  const std::string folder = Variable("JOINKIT_SHIM_FOLDER");
  if (folder.empty()) return "";
  if (path == folder) return "folder";
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
    return "";
  const std::string name = path.substr(folder.size() + 1);
  if (name.find('/') != std::string::npos) return "";
  return name.front() == '.' ? "temporary" : name;
}

std::string NameOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n > 0 ? NameIn(std::string(path, static_cast<size_t>(n))) : "";
}

std::string Absolute(const char* path) {
  if (path[0] == '/') return path;
  char here[4096];
  return ::getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

// The same for a path taken from a directory's descriptor.
std::string NameAt(int dir, const char* path) {
  if (path[0] == '/' || dir == AT_FDCWD) return NameIn(Absolute(path));
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
  char folder[4096];
  const ssize_t n = ::readlink(link, folder, sizeof folder - 1);
  return n > 0 ? NameIn(std::string(folder, static_cast<size_t>(n)) + "/" + path) : "";
}

// Written with the raw system calls, so that the log never passes through
// the write being watched.
void Log(const std::string& line) {
  const std::string log = Variable("JOINKIT_SHIM_LOG");
  if (log.empty()) return;
  const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (fd < 0) return;
  const std::string text = line + "\n";
  ::syscall(SYS_write, fd, text.data(), text.size());
  ::syscall(SYS_close, fd);
}

// Whether this call, the one on a temporary file, is the one to fail.
bool Fails(const char* call, const std::string& name) {
  if (name != "temporary") return false;
  const std::string fail = Variable("JOINKIT_SHIM_FAIL");
  const size_t colon = fail.find(':');
  if (colon == std::string::npos || fail.compare(0, colon, call) != 0) return false;
  static int seen[3] = {0, 0, 0};
  int& count = seen[std::strcmp(call, "write") == 0 ? 0 : std::strcmp(call, "fsync") == 0 ? 1 : 2];
  return ++count == std::atoi(fail.c_str() + colon + 1);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t size) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const std::string name = NameOf(fd);
  if (!name.empty()) {
    Log("write " + name);
    if (Fails("write", name)) {
      errno = ENOSPC;
      return -1;
    }
  }
  return real(fd, bytes, size);
}

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  const std::string name = NameOf(fd);
  if (!name.empty()) {
    Log("fsync " + name);
    if (Fails("fsync", name)) {
      errno = ENOSPC;
      return -1;
    }
  }
  return real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  const std::string name = NameIn(Absolute(from));
  if (!name.empty()) {
    Log("rename " + name + " " + NameIn(Absolute(to)));
    if (Fails("rename", name)) {
      errno = ENOSPC;
      return -1;
    }
  }
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  const std::string name = NameAt(fromDir, from);
  if (!name.empty()) {
    Log("rename " + name + " " + NameAt(toDir, to));
    if (Fails("rename", name)) {
      errno = ENOSPC;
      return -1;
    }
  }
  return real(fromDir, from, toDir, to);
}

}  // extern "C"
