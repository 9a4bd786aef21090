// Lines in, text out, for the line mode. A wait is a poll() on the input
// and on a pipe the signal handlers write to, so a Ctrl-C that comes just
// before the wait still ends it; the handlers only leave a note.
#include "line_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "console/run_error.h"

namespace {

constexpr ErrorPlace kLineWritePlace{0x0004, 0x0010};
// Longer than any field in any character set; what is beyond is dropped.
constexpr size_t kLineBound = 4096;

LinePorts g_ports;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_hungUp = 0;
int g_wake[2] = {-1, -1};

std::array<char, 4096> g_chunk{};
size_t g_at = 0;
size_t g_filled = 0;
bool g_ended = false;

struct Saved {
  int Signal;
  struct sigaction Action;
  bool Installed;
};
Saved g_saved[] = {{SIGINT, {}, false}, {SIGHUP, {}, false}};

void Wake() {
  const char byte = 0;
  const ssize_t ignored = write(g_wake[1], &byte, 1);  // a full pipe wakes the wait already
  (void)ignored;
}

void OnSignal(int sig) {
  const int savedErrno = errno;
  if (sig == SIGINT) g_interrupted = 1;
  if (sig == SIGHUP) g_hungUp = 1;
  Wake();
  errno = savedErrno;
}

void Install(Saved& saved) {
  saved.Installed = false;
  if (sigaction(saved.Signal, nullptr, &saved.Action) != 0 || saved.Action.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a write that blocks for good returns
  saved.Installed = sigaction(saved.Signal, &action, nullptr) == 0;
}

void StopIfInterrupted() {
  if (g_interrupted) throw ProgramStop{BreakStatus, {}};
}

void DrainWake() {
  char bytes[64];
  while (read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

// Waits for fd to be ready for `events` or for a signal's note.
void Wait(int fd, short events) {
  pollfd fds[2] = {{fd, events, 0}, {g_wake[0], POLLIN, 0}};
  if (poll(fds, 2, -1) < 0) return;  // EINTR: the note is looked at next
  if (fds[1].revents != 0) DrainWake();
}

// More input into the chunk, or the end of it noted.
void Fill() {
  for (;;) {
    StopIfInterrupted();
    if (g_hungUp) {
      g_ended = true;
      return;
    }
    const ssize_t n = read(g_ports.In, g_chunk.data(), g_chunk.size());
    if (n > 0) {
      g_at = 0;
      g_filled = static_cast<size_t>(n);
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (errno != EINTR) Wait(g_ports.In, POLLIN);
      continue;
    }
    g_ended = true;  // the end of the file, or a terminal gone (EIO)
    return;
  }
}

// Polls before each read so that a note left just before the read is seen.
bool WaitForInput() {
  for (;;) {
    StopIfInterrupted();
    if (g_hungUp) return false;
    pollfd fds[2] = {{g_ports.In, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) DrainWake();
    if (fds[0].revents != 0) return true;
  }
}

// False when the bytes could not all go out.
bool WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    StopIfInterrupted();
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Wait(fd, POLLOUT);
      continue;
    }
    return false;
  }
  return true;
}

// For the last words: an output that takes nothing for this long (a stalled
// terminal) gets no more, and neither Ctrl-C nor a failure stops anything.
void WriteWithinBound(int fd, std::string_view text) {
  constexpr int kEndWaitMs = 100;
  while (!text.empty()) {
    pollfd out{fd, POLLOUT, 0};
    const int ready = poll(&out, 1, kEndWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (out.revents & POLLOUT) == 0) return;
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void OpenLines(const LinePorts& ports) {
  g_ports = ports;
  g_interrupted = 0;
  g_hungUp = 0;
  g_at = g_filled = 0;
  g_ended = false;
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) RunTimeError(IoError::TooManyOpenFiles, kLineWritePlace);
  for (Saved& saved : g_saved) Install(saved);
}

void CloseLines() {
  for (Saved& saved : g_saved)
    if (saved.Installed) sigaction(saved.Signal, &saved.Action, nullptr);
  for (int& fd : g_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

const LinePorts& Lines() { return g_ports; }

std::optional<std::string> ReadLine() {
  std::string line;
  bool taken = false;  // a byte of this line was read, or its end
  for (;;) {
    while (g_at < g_filled) {
      const char c = g_chunk[g_at++];
      taken = true;
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (line.size() < kLineBound) line += c;
    }
    if (g_ended || !WaitForInput()) break;
    Fill();
  }
  if (!taken) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Output lost to a hangup counts as the end of the input, as on the full
// screen.
void Say(std::string_view text) {
  if (!WriteWhole(g_ports.Out, text))
    RunTimeError(g_hungUp ? IoError::DeviceReadFault : IoError::DeviceWriteFault, kLineWritePlace);
}

void SayAtEnd(std::string_view text) { WriteWithinBound(g_ports.Out, text); }
void ComplainAtEnd(std::string_view text) { WriteWithinBound(g_ports.Err, text); }

// What cannot go to standard error is lost; the run goes on.
void Complain(std::string_view text) { WriteWhole(g_ports.Err, text); }

bool LineInterrupted() { return g_interrupted != 0; }

bool WaitLineWritable(int fd) {
  if (g_interrupted) return false;
  Wait(fd, POLLOUT);
  return g_interrupted == 0;
}
