/*
 * Runs a program on a pseudo-terminal, types keys at it and times how its output comes back. The
 * constructor forks the child; Type, WaitForFirstFrame and Collect end in Read, which gathers
 * bytes until the output falls quiet or a cap is reached and passes them through Track, so that
 * KeyBytes later picks the cursor-key form the child asked for. Running and Finish reap the child
 * and store its status and resource usage, which CpuSeconds then relies on. Once exited_ is set or
 * HangUp has closed the master, Read and Type report an exit without touching the descriptor.
 */
#include "pty_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

PtySession::PtySession(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::string& term, const std::string& lang) {
  // forkpty applies the size before the child runs, so its first size query already answers 80 by
  // 25.
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // A failure in the child leaves through _exit, which skips the exit handlers and stdio buffers
    // copied by the fork. Finish then returns 126 for the directory or 127 for the exec.
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    setenv("TERM", term.c_str(), 1);
    setenv("LANG", lang.c_str(), 1);
    // LC_ALL and LC_CTYPE would override LANG, and LINES and COLUMNS can override the pty's size
    // in curses programs.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "TMUX", "STY", "ESCDELAY"})
      unsetenv(name);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (!exited_) Finish(500);
  if (master_ >= 0) close(master_);
}

void PtySession::Track(std::string_view bytes) {
  // xterm's cursor keys follow DECCKM: ESC [ ? 1 h selects the SS3 forms
  // that terminfo's smkx asks for, ESC [ ? 1 l the CSI ones.
  tail_.append(bytes);
  for (size_t at = 0;;) {
    const size_t set = tail_.find("\x1b[?1h", at);
    const size_t reset = tail_.find("\x1b[?1l", at);
    if (set == std::string::npos && reset == std::string::npos) break;
    // npos is the largest size_t, so a missing sequence counts as later than the one found. With
    // both present the earlier is applied first, and the last in the stream decides.
    if (set < reset) {
      applicationCursorKeys_ = true;
      at = set + 1;
    } else {
      applicationCursorKeys_ = false;
      at = reset + 1;
    }
  }
  // A sequence may be split between two reads, so the end is kept for the next call. Eight bytes
  // hold at most one whole five-byte sequence, the latest, so matching it again changes nothing.
  if (tail_.size() > 8) tail_.erase(0, tail_.size() - 8);
}

StepOutput PtySession::Read(Clock::time_point from, const Settle& settle) {
  StepOutput out;
  if (master_ < 0 || exited_) {
    out.Exited = true;
    return out;
  }
  Clock::time_point last = from;
  char buf[65536];
  for (;;) {
    const auto now = Clock::now();
    int waitMs;
    if (out.FirstByteMs < 0) {
      waitMs = settle.FirstByteCapMs - static_cast<int>(MsBetween(from, now));
    } else {
      // The nearer limit wins: with QuietMs 300, TotalCapMs 1000, the last byte 100 ms ago and 950
      // ms gone in all, the waits are 200 and 50, so poll gets 50. TotalCapMs plays no part until
      // a first byte has come.
      waitMs = std::min(settle.QuietMs - static_cast<int>(MsBetween(last, now)),
                        settle.TotalCapMs - static_cast<int>(MsBetween(from, now)));
    }
    if (waitMs <= 0) break;
    pollfd fd{master_, POLLIN, 0};
    const int ready = poll(&fd, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // EIO: every slave descriptor is closed, so the child is gone
      out.Exited = true;
      break;
    }
    last = Clock::now();
    if (out.FirstByteMs < 0) out.FirstByteMs = MsBetween(from, last);
    out.Bytes.append(buf, static_cast<size_t>(n));
    Track(std::string_view(buf, static_cast<size_t>(n)));
  }
  if (out.Exited) Finish();
  return out;
}

StepOutput PtySession::WaitForFirstFrame(const Settle& settle) {
  Settle first = settle;
  first.FirstByteCapMs = std::max(first.FirstByteCapMs, 5000);
  // Counting from started_ makes FirstByteMs include the fork and exec.
  return Read(started_, first);
}

std::string PtySession::KeyBytes(std::string_view key) const {
  struct Named {
    std::string_view Name, Normal, Application;
  };
  static constexpr Named kKeys[] = {
      {"Enter", "\r", "\r"},          {"Esc", "\x1b", "\x1b"},
      {"Backspace", "\x7f", "\x7f"},  {"Tab", "\t", "\t"},
      {"Space", " ", " "},            {"Ctrl-C", "\x03", "\x03"},
      {"Up", "\x1b[A", "\x1bOA"},     {"Down", "\x1b[B", "\x1bOB"},
      {"Right", "\x1b[C", "\x1bOC"},  {"Left", "\x1b[D", "\x1bOD"},
      {"Home", "\x1b[H", "\x1bOH"},   {"End", "\x1b[F", "\x1bOF"},
      {"Del", "\x1b[3~", "\x1b[3~"},  {"Ins", "\x1b[2~", "\x1b[2~"},
  };
  if (key.size() == 1) return std::string(key);
  for (const auto& k : kKeys)
    if (k.Name == key) return std::string(applicationCursorKeys_ ? k.Application : k.Normal);
  throw std::invalid_argument("no xterm bytes for key '" + std::string(key) + "'");
}

StepOutput PtySession::Type(std::string_view key, const Settle& settle) {
  StepOutput gone;
  gone.Exited = true;
  if (exited_ || master_ < 0) return gone;
  const std::string bytes = KeyBytes(key);
  // Taken before the write, so the latency includes handing the key to the pty.
  const auto sent = Clock::now();
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return gone;
  return Read(sent, settle);
}

StepOutput PtySession::Collect(int ms) {
  return Read(Clock::now(), {.FirstByteCapMs = ms, .QuietMs = ms, .TotalCapMs = ms});
}

bool PtySession::Running() {
  if (exited_) return false;
  int status = 0;
  const pid_t r = wait4(pid_, &status, WNOHANG, &usage_);
  if (r != pid_) return true;
  exited_ = true;
  ended_ = Clock::now();
  // Death by a signal is reported the shell's way: signal 15 gives 143.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

double PtySession::CpuSeconds() const {
  if (exited_) {
    // A reaped child has no /proc entry left, so the totals come from the usage wait4 stored.
    return static_cast<double>(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
           static_cast<double>(usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) / 1e6;
  }
  // schedstat counts nanoseconds on the CPU per thread; stat only ticks.
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  double seconds = 0;
  bool any = false;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
      long long ns = 0;
      if (in >> ns) {
        seconds += static_cast<double>(ns) / 1e9;
        any = true;
      }
    }
    closedir(dir);
  }
  if (any) return seconds;
  // Used only when no schedstat could be read. Fields 14 and 15 are user and system time in ticks:
  // at 100 ticks a second, 150 and 50 give 2 s.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void PtySession::HangUp() {
  if (master_ >= 0) close(master_);
  // Keeps the destructor from closing the descriptor a second time.
  master_ = -1;
}

int PtySession::Finish(int waitMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
  while (Running()) {
    if (Clock::now() >= until) {
      kill(pid_, SIGKILL);
      int status = 0;
      // This wait blocks until the killed child is reaped, and fills usage_ for CpuSeconds.
      wait4(pid_, &status, 0, &usage_);
      exited_ = true;
      ended_ = Clock::now();
      status_ = 128 + SIGKILL;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return status_;
}
