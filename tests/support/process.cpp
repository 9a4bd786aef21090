#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"

namespace {

constexpr const char* kUnprivilegedId = "65534";

// Only root needs the wrapper: there `id -u` becomes `setpriv --reuid=65534 --regid=65534
// --clear-groups id -u`.
std::vector<std::string> WithDroppedPrivileges(const std::vector<std::string>& argv) {
  if (geteuid() != 0) return argv;
  std::vector<std::string> wrapped = {"setpriv", std::string("--reuid=") + kUnprivilegedId,
                                      std::string("--regid=") + kUnprivilegedId, "--clear-groups"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

void Drain(int outFd, int errFd, ProcessResult& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buf[4096];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll() skips negative descriptors, so the finished pipe keeps its slot while the other
        // is still read.
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.Out : result.Err).append(buf, static_cast<size_t>(n));
    }
  }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int out[2], err[2];
  ProcessResult result;
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  const int in = open(options.StdinPath.c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t pid = StartChild(options.Unprivileged ? WithDroppedPrivileges(argv) : argv,
                               {.In = in, .Out = out[1], .Err = err[1], .WorkingDirectory = options.WorkingDirectory});
  for (int fd : {in, out[1], err[1]})
    if (fd >= 0) close(fd);
  Drain(out[0], err[0], result);
  if (pid < 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool CanDropPrivileges() {
  const auto r = RunProcess({"id", "-u"}, {.WorkingDirectory = "/", .Unprivileged = true});
  return r.Status == 0 && r.Out != "0\n";
}
