#include "terminal/setup_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/run_error.h"
#include "terminal/loop_base.h"
#include "terminal/signals.h"

void SetupSteps::UndoAll() {
  while (!undo_.empty()) {
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

void SetupSteps::OpenWakePipe(KeyQueue& keys, bool failing) {
  int wake[2];
  if (failing || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int err = errno;
    RunTimeError(err == EMFILE || err == ENFILE ? IoError::TooManyOpenFiles : IoError::DeviceReadFault, kModePlace);
  }
  keys.SetWakeFd(wake[0]);
  TerminalSignals::SetWakeFd(wake[1]);
  Done([&keys, wake] {
    TerminalSignals::SetWakeFd(-1);
    close(wake[1]);
    close(wake[0]);
    keys.SetWakeFd(-1);
  });
}

void SetupSteps::OweModes(bool taken) {
  if (!taken) RunTimeError(IoError::DeviceReadFault, kModePlace);
  TerminalSignals::OweModes(true);
  Done([] {
    TerminalSignals::PutModesBack();
    TerminalSignals::OweModes(false);
  });
}

void SetupSteps::OweScreen(bool failing) {
  TerminalSignals::OweScreen(true);
  Done([] {
    TerminalSignals::PutScreenBack();
    TerminalSignals::OweScreen(false);
  });
  if (failing) RunTimeError(IoError::DeviceWriteFault, kWritePlace);
}

void SetupSteps::OpenFrameFd(OutputQueue& out, int outFd) {
  const char* name = ttyname(outFd);
  const int writeFd = name ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (writeFd < 0) return;
  out.SetFd(writeFd);
  Done([&out, writeFd, outFd] {
    close(writeFd);
    out.SetFd(outFd);
  });
}
