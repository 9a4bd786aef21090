// The one way the tests, the fuzz replays and the benchmark start another
// program: what it gets as its standard descriptors, where it works, its
// environment and limits, and whether a terminal is its controlling one.
// Whatever else the starting process had open, ignored or blocked stays
// behind: the child starts with 0, 1 and 2 alone and every signal at its
// default, as from an interactive shell.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChildStart {
  // Become the child's 0, 1 and 2; -1 gives it /dev/null there.
  int In = -1;
  int Out = -1;
  int Err = -1;
  std::string WorkingDirectory{};  // empty: the starting process's own
  // Applied in order: a value sets the variable, nothing unsets it.
  std::vector<std::pair<std::string, std::optional<std::string>>> Environment{};
  struct Limit {
    int Resource;  // RLIMIT_NOFILE, ...
    rlim_t Value;  // soft and hard
  };
  std::vector<Limit> Limits{};
  // In a session of its own, with this terminal as its controlling one
  // (-1: none; the session is new all the same when NewSession is set).
  int ControllingTerminal = -1;
  bool NewSession = false;
};

// Starts argv[0] (looked up in PATH) and returns its process id, -1 when no
// child could be made. A child that cannot change to its working directory
// exits 126, one whose limits cannot be set 125, one that cannot run the
// program 127.
pid_t StartChild(const std::vector<std::string>& argv, const ChildStart& how);
