#include "pty_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Failure leaves both descriptors at -1, the value by which the session's methods recognise a
// terminal that is not there.
bool OpenPty(int columns, int rows, int& master, int& slave) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master, &slave, nullptr, nullptr, &size) == 0) return true;
  master = slave = -1;
  return false;
}

// A terminal or pipe that cannot be had is not reported here: its descriptors stay -1 and Start
// returns false.
PtySession::PtySession(const PtyOptions& options) : options_(options) {
  if (!OpenPty(options.Columns, options.Rows, master_, slave_)) return;
  if (options.StandardOutput == PtyOptions::Output::SecondTerminal)
    OpenPty(options.Columns, options.Rows, outMaster_, outSlave_);
  if (options.StandardOutput == PtyOptions::Output::Pipe) {
    int out[2];
    if (pipe(out) == 0) {
      outMaster_ = out[0];
      outSlave_ = out[1];
    }
  }
  // None of these may reach the program.
  for (int fd : {master_, slave_, outMaster_, outSlave_})
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The child gets 500 ms to end by itself before it is killed. The descriptors are closed only
// afterwards, because Finish still reads from them.
PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) Finish(500);
  for (int fd : {master_, slave_, outMaster_, outSlave_})
    if (fd >= 0) close(fd);
}

bool PtySession::Start(const std::vector<std::string>& argv) {
  const bool secondOutput = options_.StandardOutput != PtyOptions::Output::Terminal;
  if (master_ < 0 || pid_ > 0 || argv.empty() || (secondOutput && outSlave_ < 0)) return false;
  ChildStart how{.In = slave_,
                 .Out = secondOutput ? outSlave_ : slave_,
                 .Err = slave_,
                 .WorkingDirectory = options_.WorkingDirectory,
                 .Environment = {{"TERM", options_.Term}, {"LANG", options_.Lang}},
                 .ControllingTerminal = options_.ControllingTerminal ? slave_ : -1,
                 .NewSession = true};
  // What the test runner's own terminal left in its environment stays out.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "TMUX", "STY", "ESCDELAY", "ACCESSIBLE"})
    how.Environment.emplace_back(name, std::nullopt);
  for (const auto& [name, value] : options_.Environment) how.Environment.emplace_back(name, value);
  how.Limits = options_.Limits;
  started_ = Clock::now();
  pid_ = StartChild(argv, how);
  if (pid_ < 0) return false;
  // The child holds the only other ends now: once it is gone, reading the
  // terminal says so (unless this side keeps the slave for its modes).
  if (outSlave_ >= 0) close(outSlave_);
  outSlave_ = -1;
  if (!options_.KeepTerminal) {
    close(slave_);
    slave_ = -1;
  }
  return true;
}

// The last setting wins: for mode 1, "\x1b[?1;25h" followed by "\x1b[?1l" gives first true, then
// false. A query such as "\x1b[?2026$p" stops at '$', which is neither 'h' nor 'l', and is passed
// over.
std::optional<bool> PrivateModeAfter(std::string_view bytes, int mode) {
  std::optional<bool> state;
  for (size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
    size_t end = at + 3;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end >= bytes.size() || (bytes[end] != 'h' && bytes[end] != 'l')) continue;
    // Each parameter in turn, as the terminal applies them.
    for (size_t p = at + 3; p < end;) {
      // The last parameter has no ';' after it; min() turns npos into the end of the sequence. An
      // empty parameter, as in "1;;25", has stop == p and is ignored.
      const size_t stop = std::min(bytes.find(';', p), end);
      if (stop > p && std::atoi(std::string(bytes.substr(p, stop - p)).c_str()) == mode) state = bytes[end] == 'h';
      p = stop + 1;
    }
  }
  return state;
}

bool PrivateModeEverSet(std::string_view bytes, int mode) {
  for (size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1))
    if (PrivateModeAfter(bytes.substr(at, bytes.find_first_of("hl", at) + 1 - at), mode) == true) return true;
  return false;
}

void PtySession::Track(std::string_view bytes) {
  // xterm's cursor keys follow DECCKM: private mode 1 set selects the SS3
  // forms that terminfo's smkx asks for, reset the CSI ones.
  tail_.append(bytes);
  // Sequences still in the tail are scanned again with each read. That is harmless, as newer bytes
  // stand behind older ones and the last setting decides.
  if (const auto cursorKeys = PrivateModeAfter(tail_, 1)) applicationCursorKeys_ = *cursorKeys;
  // Enough to hold a sequence of modes split over reads.
  if (tail_.size() > 32) tail_.erase(0, tail_.size() - 32);
}

// Finds the queries in the order the program wrote them, not the order they are configured in, and
// joins their answers in that order. Where two queries match at the same place, the one configured
// first wins.
void PtySession::Answer(std::string_view bytes) {
  if (options_.Answers.empty()) return;
  unanswered_.append(bytes);
  std::string answers;  // sent together, as a terminal answers a run of queries
  size_t done = 0;
  for (;;) {
    size_t first = std::string::npos;
    const std::pair<std::string, std::string>* match = nullptr;
    for (const auto& qa : options_.Answers) {
      const size_t at = unanswered_.find(qa.first, done);
      if (at < first) first = at, match = &qa;
    }
    if (match == nullptr) break;
    answers += match->second;
    done = first + match->first.size();
  }
  // This sleeps on the session's own thread, so nothing is read from the program during the delay.
  if (!answers.empty() && options_.AnswerDelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.AnswerDelayMs));
  if (!answers.empty()) Send(answers);
  size_t longest = 0;
  for (const auto& qa : options_.Answers) longest = std::max(longest, qa.first.size());
  // Drops what has been answered, so no query is answered twice, and keeps at most one byte less
  // than the longest query, which is all an unfinished one can fill. With a longest query of 6
  // bytes and 100 unmatched bytes, 95 go and 5 stay.
  const size_t keep = std::max(done, unanswered_.size() > longest ? unanswered_.size() - longest + 1 : 0);
  unanswered_.erase(0, std::min(keep, unanswered_.size()));
}

bool PtySession::Drain(int timeoutMs, std::string* step, bool* closed) {
  pollfd fds[2] = {{holdOutput_ ? -1 : master_, POLLIN, 0}, {outMaster_, POLLIN, 0}};
  // With nothing to poll the wait is still slept out, so that a caller looping on Drain does not
  // spin.
  if (fds[0].fd < 0 && fds[1].fd < 0) {
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return false;
  }
  const int ready = poll(fds, 2, timeoutMs);
  if (ready <= 0) return false;
  bool any = false;
  char buf[65536];
  for (const pollfd& fd : fds) {
    if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    size_t want = sizeof buf;
    if (fd.fd == master_ && bytesPerSecond_ > 0) {
      // A few bytes at a time, each chunk only once the line has carried
      // the one before, so the program's writes queue in the terminal.
      const auto now = Clock::now();
      if (lineFree_ > now) std::this_thread::sleep_until(lineFree_);
      // A hundredth of a second's worth: at 9600 bytes a second 96 bytes are read, which occupy
      // the line for 10 ms. Rates below 100 still read one byte.
      want = static_cast<size_t>(std::max(1, bytesPerSecond_ / 100));
    }
    const ssize_t n = read(fd.fd, buf, want);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // EIO on the terminal: every slave descriptor is closed, so the child
      // is gone. The second output just ended.
      if (fd.fd == master_ && closed != nullptr) *closed = true;
      // At its end the second output would wake every later poll() at once; -1 takes it out of the
      // set.
      if (fd.fd == outMaster_) {
        close(outMaster_);
        outMaster_ = -1;
      }
      continue;
    }
    const std::string_view bytes(buf, static_cast<size_t>(n));
    // Counting from the later of the two moments means that an idle line saves up no time for a
    // faster burst later.
    if (fd.fd == master_ && bytesPerSecond_ > 0)
      lineFree_ = std::max(lineFree_, Clock::now()) +
                  std::chrono::microseconds(static_cast<long long>(n) * 1000000 / bytesPerSecond_);
    if (fd.fd == master_) {
      output_.append(bytes);
      Track(bytes);
      Answer(bytes);
    } else {
      secondOutput_.append(bytes);
    }
    if (step != nullptr) step->append(bytes);
    any = true;
  }
  return any;
}

// All waits count from `from`, not from the call. With kSettle, Read gives up after 3000 ms
// without a byte; once one has come, it ends after 150 ms of silence or 8000 ms in all, whichever
// is first.
StepOutput PtySession::Read(Clock::time_point from, const Settle& settle) {
  StepOutput out;
  if (master_ < 0 || exited_) {
    out.Exited = true;
    return out;
  }
  Clock::time_point last = from;
  for (;;) {
    const auto now = Clock::now();
    int waitMs;
    if (out.FirstByteMs < 0) {
      waitMs = settle.FirstByteCapMs - static_cast<int>(MsBetween(from, now));
    } else {
      waitMs = std::min(settle.QuietMs - static_cast<int>(MsBetween(last, now)),
                        settle.TotalCapMs - static_cast<int>(MsBetween(from, now)));
    }
    if (waitMs <= 0) break;
    bool closed = false;
    const bool any = Drain(waitMs, &out.Bytes, &closed);
    if (closed) {
      out.Exited = true;
      break;
    }
    if (!any) {
      // Quiet for the whole wait, or only the end of the second output.
      if (Clock::now() - now >= std::chrono::milliseconds(waitMs)) break;
      continue;
    }
    last = Clock::now();
    if (out.FirstByteMs < 0) out.FirstByteMs = MsBetween(from, last);
    out.LastByteMs = MsBetween(from, bytesPerSecond_ > 0 ? std::max(last, lineFree_) : last);
  }
  // A closed terminal does not prove that the child has ended. Finish waits for it, and kills it
  // if it is still running after the default 3000 ms.
  if (out.Exited) Finish();
  return out;
}

// Raises the wait for the first byte to at least 5000 ms, counted from Start, so time spent
// between Start and this call uses it up.
StepOutput PtySession::WaitForFirstFrame(const Settle& settle) {
  Settle first = settle;
  first.FirstByteCapMs = std::max(first.FirstByteCapMs, 5000);
  return Read(started_, first);
}

// A single byte stands for itself; longer names must be in the table, or the call throws. "Up"
// gives "\x1bOA" while the program has private mode 1 set and "\x1b[A" otherwise.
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

// write() may take only part of the bytes, so the rest is offered again. After a false return,
// some of them may already have been sent.
bool PtySession::Send(std::string_view bytes) {
  if (exited_ || master_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

StepOutput PtySession::Type(std::string_view key, const Settle& settle) {
  StepOutput gone;
  gone.Exited = true;
  if (exited_ || master_ < 0) return gone;
  // Looked up before the clock starts: an unknown name throws with nothing sent, and the lookup is
  // not counted in the times.
  const std::string bytes = KeyBytes(key);
  const auto sent = Clock::now();
  if (!Send(bytes)) return gone;
  return Read(sent, settle);
}

// With all three limits equal, output does not extend the wait: the call lasts about ms, unless
// the terminal closes or the child is already known to be gone. A hold on the output is lifted
// meanwhile and then put back.
StepOutput PtySession::Collect(int ms) {
  const bool held = holdOutput_;
  holdOutput_ = false;
  StepOutput out = Read(Clock::now(), {.FirstByteCapMs = ms, .QuietMs = ms, .TotalCapMs = ms});
  holdOutput_ = held;
  return out;
}

void PtySession::Reap(int status) {
  exited_ = true;
  // This is the moment the end was noticed, which can be later than the end itself.
  ended_ = Clock::now();
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Asking can change the session: the first call after the child's end reaps it and fills usage_.
// Output it left in the terminal is then picked up by Finish, no longer by Read.
bool PtySession::Running() {
  if (exited_) return false;
  if (pid_ <= 0) return false;
  int status = 0;
  if (wait4(pid_, &status, WNOHANG, &usage_) != pid_) return true;
  Reap(status);
  return false;
}

// After the end the figure comes from wait4 and is final. Before that it is summed over the
// threads listed now, so threads that have already ended are missing from the sum.
double PtySession::CpuSeconds() const {
  if (exited_) {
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
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string field;
  long long utime = 0, stime = 0;
  // Fields 14 and 15 are user and system time in clock ticks: at 100 ticks a second, 7 and 3 make
  // 0.1 s.
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void PtySession::ThrottleOutput(int bytesPerSecond) {
  bytesPerSecond_ = std::max(0, bytesPerSecond);
  // Forgets what the line still owed at the former speed, so the new one applies from now.
  lineFree_ = Clock::now();
}

bool PtySession::Resize(int columns, int rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (master_ < 0 || ioctl(master_, TIOCSWINSZ, &size) != 0) return false;
  if (!options_.ControllingTerminal) Signal(SIGWINCH);
  return true;
}

// From here Send fails and Read reports Exited although the child may still be running; Running
// and Finish still tell when it really ends.
void PtySession::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtySession::CloseOutput() {
  if (outMaster_ >= 0) close(outMaster_);
  outMaster_ = -1;
}

void PtySession::Signal(int sig) {
  // The guard matters: kill() with -1 would signal every process it may reach, and the number of a
  // reaped child can be given to another process.
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

long PtySession::BlockedIn() const {
  if (pid_ <= 0 || exited_) return -1;
  // "running" while on the CPU, else the call's number and its arguments.
  std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
  long call = -1;
  // A failed extraction leaves 0 in call, which on x86-64 is the number of read(), so "running"
  // must be caught here.
  if (!(in >> call)) return -1;
  return call;
}

// The file gives the arguments in hexadecimal; for poll() and ppoll() the first three are the
// array's address, its length and the time limit. A poll() limit shown as 0xffffffff becomes -1 as
// an int, which means no limit.
bool PtySession::BlockedWriting() const {
  if (pid_ <= 0 || exited_) return false;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
  long call = -1;
  unsigned long fds = 0, count = 0, timeout = 0;
  if (!(in >> call)) return false;
  if (call == SYS_write) return true;
  if (call != SYS_poll && call != SYS_ppoll) return false;
  if (!(in >> std::hex >> fds >> count >> timeout) || count == 0 || count > 16) return false;
  // poll's -1, or ppoll's null time.
  const bool forever = call == SYS_poll ? static_cast<int>(timeout) < 0 : timeout == 0;
  if (!forever) return false;
  // The descriptors it waits on, from its memory.
  pollfd waited[16];
  const int mem = open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return false;
  // The address is valid only in the child, so the array is copied out of its memory. The count
  // was held to 16 above, so it fits into waited, and a short read counts as not blocked.
  const ssize_t got = pread(mem, waited, count * sizeof(pollfd), static_cast<off_t>(fds));
  close(mem);
  if (got != static_cast<ssize_t>(count * sizeof(pollfd))) return false;
  for (unsigned long i = 0; i < count; ++i)
    if (waited[i].fd >= 0 && (waited[i].events & POLLOUT)) return true;
  return false;
}

// Returns the recorded status, or -1 when no child was started. Finish(0) kills a child that is
// still running at the first look. It also works after the child has been reaped, and then only
// collects the remaining output.
int PtySession::Finish(int waitMs) {
  if (pid_ <= 0) return status_;
  holdOutput_ = false;
  const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
  while (Running()) {
    if (Clock::now() >= until) {
      // Killed, it still reports what CPU it burnt while it hung.
      kill(pid_, SIGKILL);
      int status = 0;
      wait4(pid_, &status, 0, &usage_);
      Reap(status);
      killed_ = true;
      break;
    }
    // A program blocked writing to the terminal must be able to finish.
    bool closed = false;
    // This Drain does not wait, so the short sleep keeps the loop from spinning while the child is
    // silent.
    if (!Drain(0, nullptr, &closed)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // What it wrote last may still wait in the terminal.
  bool closed = false;
  while (Drain(0, nullptr, &closed) && !closed) {
  }
  return status_;
}

int PtySession::UnreadInput() const {
  if (slave_ < 0) return -1;
  // In canonical mode only whole lines count; for a moment the terminal is
  // read byte by byte, as a program would read it.
  termios saved{};
  if (tcgetattr(slave_, &saved) != 0) return -1;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // TCSANOW changes the mode without discarding queued input, as TCSAFLUSH would, and that input
  // is what is being counted.
  tcsetattr(slave_, TCSANOW, &raw);
  int queued = -1;
  if (ioctl(slave_, FIONREAD, &queued) != 0) queued = -1;
  tcsetattr(slave_, TCSANOW, &saved);
  return queued;
}

std::string PtySession::SttyState() const {
  // The master answers for the terminal's modes as well while it is open.
  const int fd = slave_ >= 0 ? slave_ : master_;
  if (fd < 0) return "no terminal";
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t pid = StartChild({"stty", "-g"}, {.In = fd, .Out = out[1]});
  close(out[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return text;
}
