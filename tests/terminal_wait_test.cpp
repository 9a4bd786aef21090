// The terminal backend in this process on a pty of its own, while it waits
// for something other than a key: a file that takes nothing more, or the
// terminal itself taking nothing. The keyboard is served all the while, so
// Ctrl-C and a hangup still end the program, and the wait does not spin.
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "console/run_error.h"
#include "support/pty_session.h"
#include "terminal/terminal.h"

namespace {

using namespace std::chrono_literals;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override { Close(); }

  void Open() {
    setenv("TERM", "xterm-256color", 1);
    ASSERT_TRUE(OpenPty(80, 25, master_, slave_));
    ASSERT_EQ(pipe(pipe_), 0);
    // A pipe nobody reads, filled up: the next write would block.
    fcntl(pipe_[1], F_SETFL, fcntl(pipe_[1], F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, 'x');
    while (write(pipe_[1], chunk.data(), chunk.size()) > 0) {
    }
    Console = ConsoleRecord{};
  }
  void Close() {
    Over();
    for (int* fd : {&master_, &slave_, &pipe_[0], &pipe_[1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  TerminalSetup Here() const { return {.InFd = slave_, .OutFd = slave_}; }
  // Does something from another thread after a while. Then, so that a wait
  // that does not end fails the test instead of hanging it, lets the pipe
  // and the terminal take more, unless the test is over by then.
  template <typename F>
  void After(std::chrono::milliseconds delay, F what) {
    over_ = false;
    const int reader = pipe_[0];
    const int master = master_;
    later_ = std::thread([this, delay, what, reader, master] {
      std::this_thread::sleep_for(delay);
      what();
      for (int i = 0; i < 200 && !over_; ++i) std::this_thread::sleep_for(10ms);
      fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
      char buffer[65536];
      while (!over_) {
        while (read(reader, buffer, sizeof buffer) > 0) {
        }
        while (read(master, buffer, sizeof buffer) > 0) {
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  void Over() {
    over_ = true;
    if (later_.joinable()) later_.join();
  }

  int master_ = -1;
  int slave_ = -1;
  int pipe_[2] = {-1, -1};
  std::thread later_;
  std::atomic<bool> over_{false};
};

// What ended a wait for the full pipe.
struct WaitOutcome {
  std::optional<int> Stopped;  // the ProgramStop status
  bool Break = false;          // Ctrl-C came back as the wait's end
  double Seconds = 0;
  double CpuSeconds = 0;
};

WaitOutcome WaitFor(TerminalConsole& console, int fd) {
  WaitOutcome end;
  const auto start = Clock::now();
  const double cpu = CpuSeconds();
  try {
    end.Break = console.WaitWritable(fd) == WaitEnd::Break;
  } catch (const ProgramStop& stop) {
    end.Stopped = stop.Status;
  }
  end.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  end.CpuSeconds = CpuSeconds() - cpu;
  return end;
}

TEST_F(WaitTest, AFileThatTakesNothingIsWaitedForWhileTheKeyboardIsServed) {
  struct Case {
    const char* Name;
    int Event;  // 0: the pipe is drained, 1: Ctrl-C typed, 2: hangup
  };
  for (const Case& c : {Case{"pipe drained", 0}, Case{"Ctrl-C", 1}, Case{"hangup", 2}}) {
    SCOPED_TRACE(c.Name);
    Close();
    Open();
    std::optional<TerminalConsole> console(std::in_place, Here());
    const int master = master_;
    const int reader = pipe_[0];
    After(300ms, [&c, master, reader, this] {
      if (c.Event == 0) {
        char buffer[65536];
        const ssize_t ignored = read(reader, buffer, sizeof buffer);
        (void)ignored;
      } else if (c.Event == 1) {
        const ssize_t ignored = write(master, "\x03", 1);
        (void)ignored;
      } else {
        close(master_);
        master_ = -1;
      }
    });
    const WaitOutcome end = WaitFor(*console, pipe_[1]);
    EXPECT_GE(end.Seconds, 0.25) << "the wait ended before anything happened";
    EXPECT_LT(end.CpuSeconds, 0.1) << "the wait spun";
    if (c.Event == 2) {
      EXPECT_EQ(end.Stopped, IoError::DeviceReadFault);
    } else {
      EXPECT_FALSE(end.Stopped.has_value());
      EXPECT_EQ(end.Break, c.Event == 1);
    }
    Over();
    console.reset();
  }
}

// A terminal that stops reading (a stalled connection): frames pile up until
// the writes would block; Ctrl-C typed then still stops the program.
TEST_F(WaitTest, CtrlCStopsTheProgramWhileTheTerminalTakesNothing) {
  TerminalConsole console(Here());
  const int master = master_;
  After(300ms, [master] {
    const ssize_t ignored = write(master, "\x03", 1);
    (void)ignored;
  });
  std::optional<int> stopped;
  const auto start = Clock::now();
  try {
    // Each frame rewrites every cell: far more than the pty holds in all.
    // The program goes on while the terminal takes nothing, as it must.
    for (int frame = 0; Clock::now() - start < 5s; ++frame) {
      for (int i = 0; i < ScreenCellCount; ++i)
        Console.Cells[i] = {static_cast<uint8_t>('A' + (i + frame) % 26), static_cast<uint8_t>(1 + frame % 7)};
      console.Show(Console);
      // Ctrl-Break ends the wait, and the console then stops the program.
      if (console.Pause(0) == WaitEnd::Break) throw ProgramStop{BreakStatus, {}};
    }
  } catch (const ProgramStop& stop) {
    stopped = stop.Status;
  }
  Over();
  EXPECT_EQ(stopped, BreakStatus);
}

// The terminal is full when a frame is due: the frame is held back, and goes
// out as soon as the terminal takes more, without waiting for a key.
TEST_F(WaitTest, AFrameHeldForAFullTerminalGoesOutWhenItTakesMore) {
  TerminalConsole console(Here());
  const int filler = open(ttyname(slave_), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(filler, 0);
  const std::string chunk(1024, '.');
  while (write(filler, chunk.data(), chunk.size()) > 0) {
  }
  close(filler);
  const std::string_view text = "HELD FRAME";
  for (size_t i = 0; i < text.size(); ++i) Console.Cells[i] = {static_cast<uint8_t>(text[i]), 7};
  console.Show(Console);
  std::string shown;
  std::atomic<bool> keySent{false};
  const int master = master_;
  std::thread reader([&shown, &keySent, master] {
    std::this_thread::sleep_for(300ms);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char buffer[65536];
    for (auto until = Clock::now() + 400ms; Clock::now() < until; std::this_thread::sleep_for(5ms))
      for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
    keySent = write(master, "x", 1) == 1;
  });
  const double cpu = CpuSeconds();
  const KeyEvent key = console.ReadKey();
  const double used = CpuSeconds() - cpu;
  reader.join();
  EXPECT_LT(used, 0.1) << "the wait for the terminal spun";
  EXPECT_TRUE(keySent);
  EXPECT_EQ(key.Code, 'x');
  EXPECT_NE(shown.find("HELD FRAME"), std::string::npos) << "the frame waited for the key";
}

}  // namespace
