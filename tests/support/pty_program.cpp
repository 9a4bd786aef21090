#include "pty_program.h"

#include <algorithm>

const char* JoinkitBinary() { return JOINKIT_BINARY; }

namespace {

// The program works in the directory and keeps its state (the drafts) there
// too, unless the options say where; nothing is left in the home folder.
PtyOptions InDirectory(PtyOptions options, const std::string& dir) {
  options.WorkingDirectory = dir;
  const bool stateGiven = std::any_of(options.Environment.begin(), options.Environment.end(),
                                      [](const auto& variable) { return variable.first == "XDG_STATE_HOME"; });
  if (!stateGiven) options.Environment.insert(options.Environment.begin(), {"XDG_STATE_HOME", dir});
  return options;
}

}  // namespace

PtyProgram::PtyProgram(PtyOptions options, const std::string& prefix)
    : dir_(prefix), pty_(InDirectory(std::move(options), dir_.Path())) {}

std::string PtyProgram::SendAndSettle(std::string_view bytes) {
  if (!pty_.Send(bytes)) return {};
  std::string out;
  const auto sent = Clock::now();
  for (;;) {
    const std::string got = pty_.Collect(200).Bytes;
    out += got;
    if (got.empty() && (!out.empty() || MsBetween(sent, Clock::now()) > 5000)) return out;
  }
}

TerminalEmulator PtyProgram::Screen() const {
  TerminalEmulator screen;
  screen.Feed(pty_.Output());
  return screen;
}
