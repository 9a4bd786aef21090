#include "pty_program.h"

const char* JoinkitBinary() { return JOINKIT_BINARY; }

namespace {

PtyOptions InDirectory(PtyOptions options, const std::string& dir) {
  options.WorkingDirectory = dir;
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
