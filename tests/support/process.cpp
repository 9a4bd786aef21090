/*
 * Runs a child to its end and collects standard output and standard error through two pipes. The
 * parent closes its write ends, drains both pipes until each reports end of file, and only then
 * waits for the child, so a child that writes more than a pipe holds is not left blocked. A
 * directory that cannot be entered ends the child with 126, a program that cannot be run with 127.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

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

ProcessResult RunProcess(const std::vector<std::string>& argvIn, const ProcessOptions& options) {
  const auto argv = options.Unprivileged ? WithDroppedPrivileges(argvIn) : argvIn;
  int out[2], err[2];
  ProcessResult result;
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    const int in = open(options.StdinPath.c_str(), O_RDONLY);
    if (in >= 0) dup2(in, 0);
    if (!options.WorkingDirectory.empty() && chdir(options.WorkingDirectory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Drain(out[0], err[0], result);
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit with 3 gives 3, an end by SIGKILL 128 + 9 = 137.
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool CanDropPrivileges() {
  const auto r = RunProcess({"id", "-u"}, {.WorkingDirectory = "/", .Unprivileged = true});
  return r.Status == 0 && r.Out != "0\n";
}
