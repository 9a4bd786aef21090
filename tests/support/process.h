// Runs a program as a child process and collects what it did.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int Status = -1;  // exit status, or 128 + signal
  std::string Out;
  std::string Err;
};

struct ProcessOptions {
  std::string WorkingDirectory;  // empty: the test's own
  // Drop root to an unprivileged user first, so permission bits apply even
  // when the tests run as root (as in CI).
  bool Unprivileged = false;
  std::string StdinPath = "/dev/null";
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
// True when RunProcess with Unprivileged set really runs without root rights.
bool CanDropPrivileges();
