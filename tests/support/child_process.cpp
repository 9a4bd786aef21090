#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// In the child, before the exec. The arguments were made ready before the
// fork; the environment is set here, which allocates, so children are
// started while no other thread of the test holds the allocator's lock.
[[noreturn]] void BecomeChild(std::vector<char*>& args, const ChildStart& how) {
  if (how.NewSession || how.ControllingTerminal >= 0) setsid();
  if (how.ControllingTerminal >= 0) ioctl(how.ControllingTerminal, TIOCSCTTY, 0);
  const int null = open("/dev/null", O_RDWR);
  const int ends[3] = {how.In, how.Out, how.Err};
  // Moved above 2 first, so that one end dup2'd into place cannot close
  // another that still has to be moved.
  int moved[3];
  for (int i = 0; i < 3; ++i) moved[i] = fcntl(ends[i] >= 0 ? ends[i] : null, F_DUPFD, 3);
  for (int i = 0; i < 3; ++i) dup2(moved[i], i);
  closefrom(3);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!how.WorkingDirectory.empty() && chdir(how.WorkingDirectory.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : how.Environment) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  for (const ChildStart::Limit& limit : how.Limits) {
    const rlimit value{limit.Value, limit.Value};
    if (setrlimit(static_cast<__rlimit_resource_t>(limit.Resource), &value) != 0) _exit(125);
  }
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

pid_t StartChild(const std::vector<std::string>& argv, const ChildStart& how) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) BecomeChild(args, how);
  return pid;
}
