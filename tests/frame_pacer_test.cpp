// The frame pacer's decisions on a clock of the test's own and an output
// line that says what the test tells it: when a frame goes, how long a key
// wait lasts for a frame held back, and when a resize counts.
#include "terminal/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

struct FakeLine final : OutputLine {
  int QueuedBytes = 0;
  bool Full = false;  // a pty holding all it can
  int Speed = 960;
  int Queued() const override { return QueuedBytes; }
  bool Busy() const override { return QueuedBytes > 0 || Full; }
  int BytesPerSecond() const override { return Speed; }
};

const Clock::time_point t0 = Clock::time_point() + milliseconds(1000000);

Clock::time_point At(int ms) { return t0 + milliseconds(ms); }

TEST(FramePacer, AFrameGoesWhenTheTerminalHasTakenTheLastOrOnceTheBoundHasPassed) {
  const struct {
    const char* What;
    int QueuedBytes;
    bool Full;
    bool Always;
    int AfterMs;
    bool Goes;
  } cases[] = {
      {"an idle line", 0, false, false, 0, true},
      {"a serial queue not drained", 200, false, false, 0, false},
      {"a full pty", 0, true, false, 999, false},
      {"a full pty, past the bound", 0, true, false, kOutputBoundMs, true},
      {"a pause shows its frame whatever waits", 200, true, true, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FramePacer pacer;
    FakeLine line;
    line.QueuedBytes = c.QueuedBytes;
    line.Full = c.Full;
    EXPECT_FALSE(pacer.MayGo(At(0), true, line)) << "nothing was due";
    pacer.Due(At(0));
    EXPECT_EQ(pacer.MayGo(At(c.AfterMs), c.Always, line), c.Goes);
    pacer.Drawn();
    EXPECT_FALSE(pacer.MayGo(At(c.AfterMs), true, line)) << "drawn already";
  }
}

TEST(FramePacer, AFrameDueSinceTheFirstChangeIsOverdueAfterTheFrameBound) {
  FramePacer pacer;
  pacer.Due(At(0));
  pacer.Due(At(30));  // a later change does not move the start
  EXPECT_FALSE(pacer.Overdue(At(kFrameBoundMs - 1)));
  EXPECT_TRUE(pacer.Overdue(At(kFrameBoundMs)));
  pacer.Drawn();
  EXPECT_FALSE(pacer.Overdue(At(kFrameBoundMs * 10)));
}

// A key wait with a frame held back lasts about as long as the line takes
// to send what is queued, within the frame bound and what is left of the
// output bound; a pty that reports nothing queued is waited on for room.
TEST(FramePacer, AKeyWaitForAHeldFrameLastsAboutAsLongAsTheLineTakes) {
  const struct {
    const char* What;
    int QueuedBytes;
    int Speed;
    int AfterMs;
    int WaitMs;
    bool ForRoom;
  } cases[] = {
      {"a pty: room, up to the bound", 0, 3840, 0, kOutputBoundMs, true},
      {"a pty late in the bound", 0, 3840, 900, kOutputBoundMs - 900, true},
      {"24 bytes at 960 B/s", 24, 960, 0, 25, false},
      {"a long queue, at most the frame bound", 960, 960, 0, kFrameBoundMs, false},
      {"one byte on a fast line, at least 1 ms", 1, 3840, 0, 1, false},
      {"the bound nearly over", 960, 960, kOutputBoundMs - 5, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FramePacer pacer;
    FakeLine line;
    line.QueuedBytes = c.QueuedBytes;
    line.Speed = c.Speed;
    EXPECT_EQ(pacer.WaitForFrame(At(0), line).WaitMs, -1) << "no frame held back";
    pacer.Due(At(0));
    const FrameWait wait = pacer.WaitForFrame(At(c.AfterMs), line);
    EXPECT_EQ(wait.WaitMs, c.WaitMs);
    EXPECT_EQ(wait.ForRoom, c.ForRoom);
  }
}

// A storm of resizes counts once, when the size has been quiet; meanwhile
// no frame goes and no frame is waited for.
TEST(FramePacer, AResizeCountsOnceTheSizeHasBeenQuiet) {
  FramePacer pacer;
  FakeLine line;
  EXPECT_EQ(pacer.ResizeWait(At(0)), -1);
  pacer.Due(At(0));
  pacer.Resized(At(0));
  pacer.Resized(At(20));
  EXPECT_EQ(pacer.ResizeWait(At(30)), kResizeQuietMs - 10);
  EXPECT_FALSE(pacer.MayGo(At(30), true, line));
  EXPECT_EQ(pacer.WaitForFrame(At(30), line).WaitMs, -1);
  EXPECT_FALSE(pacer.ResizeSettled(At(20 + kResizeQuietMs - 1)));
  EXPECT_TRUE(pacer.ResizeSettled(At(20 + kResizeQuietMs)));
  EXPECT_FALSE(pacer.ResizeSettled(At(20 + kResizeQuietMs))) << "counted twice";
  EXPECT_EQ(pacer.ResizeWait(At(100)), -1);
  EXPECT_TRUE(pacer.MayGo(At(100), false, line));
}

}  // namespace
