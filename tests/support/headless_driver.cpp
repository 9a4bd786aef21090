// Runs the whole program on the headless console with the keys named on the
// command line, so tests can watch exit status, standard output and files of
// a separate process (for example one run as an unprivileged user). A first
// argument --output=FILE names the application file, as for the program;
// --keep-draft after it keeps a draft where the program would.
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/draft.h"
#include "app/program.h"
#include "console/headless.h"

int main(int argc, char** argv) {
  // A file-size limit must surface as a write error, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> keys(argv + 1, argv + argc);
  JoinkitRun run;
  const std::string option = "--output=";
  if (!keys.empty() && keys.front().rfind(option, 0) == 0) {
    run.OutputPath = keys.front().substr(option.size());
    keys.erase(keys.begin());
  }
  if (!keys.empty() && keys.front() == "--keep-draft") {
    run.KeepsDraft = true;
    run.DraftFolder = DraftFolder();
    keys.erase(keys.begin());
  }
  try {
    HeadlessConsole console(keys);
    RunJoinkit(console, run);
    if (!run.Report.empty()) std::printf("%s\n", run.Report.c_str());
    if (!run.DraftNote.empty()) std::fprintf(stderr, "joinkit: %s\n", run.DraftNote.c_str());
    return run.Status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "joinkit_headless: %s\n", e.what());
    return 99;
  }
}
