// Joinkit: fills in an application to join the Tavix network.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "console/run_error.h"
#include "terminal/terminal.h"
#include "program.h"

namespace {

constexpr ErrorPlace kNotTerminalInput{0x0001, 0x0003};
constexpr ErrorPlace kNotTerminalOutput{0x0001, 0x0004};

int Stop(int status, const std::string& report) {
  if (!report.empty()) std::printf("%s\n", report.c_str());
  std::fflush(stdout);
  return status;
}

}  // namespace

int main() {
  // A file-size limit must surface as a write error, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "joinkit: standard input is not a terminal; run it in a terminal.\n");
    return Stop(IoError::DeviceReadFault, RunTimeErrorLine(IoError::DeviceReadFault, kNotTerminalInput));
  }
  if (!isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "joinkit: standard output is not a terminal; run it in a terminal.\n");
    return Stop(IoError::DeviceWriteFault, RunTimeErrorLine(IoError::DeviceWriteFault, kNotTerminalOutput));
  }
  std::string report;
  int status = 0;
  try {
    TerminalConsole terminal;
    status = RunJoinkit(terminal, report);
    terminal.Restore();
  } catch (const ProgramStop& stop) {
    status = stop.Status;
    report = stop.Report;
  }
  if (status == BreakStatus) std::printf("^C\n");
  return Stop(status, report);
}
