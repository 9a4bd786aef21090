// Runs the whole program on the headless console with the keys named on the
// command line, so tests can watch exit status, standard output and files of
// a separate process (for example one run as an unprivileged user).
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/headless.h"

int main(int argc, char** argv) {
  // A file-size limit must surface as a write error, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> keys(argv + 1, argv + argc);
  try {
    HeadlessConsole console(keys);
    std::string report;
    const int status = RunJoinkit(console, report);
    if (!report.empty()) std::printf("%s\n", report.c_str());
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "joinkit_headless: %s\n", e.what());
    return 99;
  }
}
