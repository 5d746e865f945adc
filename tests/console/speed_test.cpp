#include "console/speed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "console/drawing.h"
#include "console/keyboard.h"
#include "console/pc_keys.h"
#include "console/screen.h"
#include "console/start.h"
#include "console/timer.h"
#include "hosts/memory/memory_host.h"
#include "tests/support/console_fixture.h"

namespace {

using namespace console;
using testing_support::KeyDown;
using testing_support::Signal;

constexpr std::uint64_t kMillisecond = 1'000'000;
constexpr std::uint64_t kSecond = kNanosecondsPerSecond;

enum class Kind { kCircles, kRectangles, kBoth };

// A memory host that keeps when each input event was taken, and when each wait without end began.
class RecordingHost : public hosts::MemoryHost {
 public:
  struct Taken {
    InputKind kind;
    std::uint64_t at;
  };
  std::vector<Taken> taken;
  std::vector<std::uint64_t> endless_waits;

  bool WaitForInput(InputEvent& event, Deadline deadline) override {
    if (deadline.kind == Deadline::Kind::kNever) endless_waits.push_back(now());
    const bool got = MemoryHost::WaitForInput(event, deadline);
    if (got) taken.push_back({event.kind, now()});
    return got;
  }
};

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole(host_);
    EnterGraphicsScreen();
  }

  // Draws `count` figures, checking before each step as the demo does; when each one's first
  // pixels were drawn.
  std::vector<std::uint64_t> DrawFigures(int count, Kind kind = Kind::kBoth) {
    std::vector<std::uint64_t> began;
    for (int figure = 0; figure < count; ++figure) {
      CheckBreakKeys();
      const bool circle = kind == Kind::kCircles || (kind == Kind::kBoth && figure % 3 != 1);
      if (circle) {
        CheckBreakKeys();
        began.push_back(host_.now());
        DrawCircle(100 + figure % 400, 200, 1 + figure % 90, 1 + figure % 10);
      } else {
        CheckBreakKeys();
        SetForegroundColour(1 + figure % 10);
        // A rectangle's four sides, each a line from one corner to the next.
        const int left = figure % 600, top = figure % 400;
        const std::array<std::pair<int, int>, 5> corners = {
            {{left, top}, {left + 20, top}, {left + 20, top + 30}, {left, top + 30}, {left, top}}};
        CheckBreakKeys();
        began.push_back(host_.now());
        for (std::size_t side = 0; side < 4; ++side) {
          if (side > 0) CheckBreakKeys();
          DrawLine(corners[side].first, corners[side].second, corners[side + 1].first,
                   corners[side + 1].second);
        }
      }
    }
    CheckBreakKeys();
    return began;
  }

  RecordingHost host_;
};

struct PaceCase {
  std::uint32_t speed;
  Kind kind;
  int figures;
};

// Figure n begins (n - 1) / speed seconds after the first: exactly while each figure has its
// own look at the clock, within one look's share of a second when several share one.
TEST_F(PacingTest, EachFigureBeginsWhenTheSpeedHasItDue) {
  const PaceCase cases[] = {
      {1, Kind::kCircles, 6},         {4, Kind::kRectangles, 12},  {1751, Kind::kBoth, 3600},
      {2000, Kind::kCircles, 2100},   {10000, Kind::kBoth, 20000}, {1000000, Kind::kBoth, 60000},
      {100000000, Kind::kBoth, 2000}, {3, Kind::kBoth, 40},
  };
  for (const PaceCase& pace : cases) {
    SetUp();
    SetSpeed(pace.speed);
    const std::vector<std::uint64_t> began = DrawFigures(pace.figures, pace.kind);
    const std::uint64_t shared = std::max<std::uint64_t>(1, pace.speed / 2000);
    for (int n = 1; n <= pace.figures; ++n) {
      const std::uint64_t due = began[0] + (n - 1) * kSecond / pace.speed;
      const std::uint64_t at = began[n - 1];
      if (shared == 1) {
        ASSERT_EQ(at, due) << "figure " << n << " at speed " << pace.speed;
      } else {
        ASSERT_LE(at, due) << "figure " << n << " at speed " << pace.speed;
        ASSERT_LT(due - at, shared * kSecond / pace.speed) << "figure " << n;
      }
    }
  }
}

TEST_F(PacingTest, AtFullSpeedNothingWaits) {
  DrawFigures(5000);
  EXPECT_EQ(host_.now(), 0u);
  EXPECT_EQ(Speed(), kFullSpeed);
}

TEST_F(PacingTest, ThePaceStartsAfreshAfterAHaltInsteadOfMakingTheTimeUp) {
  SetSpeed(10);
  host_.ScriptAt(Signal(InputKind::kPause), 250 * kMillisecond);
  host_.ScriptAt(KeyDown('b', 48), 60 * kSecond);
  const std::vector<std::uint64_t> began = DrawFigures(5, Kind::kCircles);
  // Pause is acted on as it arrives, in the middle of the sleep before the fourth figure.
  ASSERT_EQ(host_.endless_waits.size(), 1u);
  EXPECT_EQ(host_.endless_waits[0], 250 * kMillisecond);
  EXPECT_EQ(began, (std::vector<std::uint64_t>{0, 100 * kMillisecond, 200 * kMillisecond,
                                               60 * kSecond + 100 * kMillisecond,
                                               60 * kSecond + 200 * kMillisecond}));
}

// Time lost to something else (a busy machine) is made up while it stays short; past that the
// pace starts afresh, and the figures it never drew are told as time given up.
TEST_F(PacingTest, TimeLostPastWhatThePaceMakesUpIsToldAsGivenUp) {
  struct LossCase {
    std::uint64_t lost;
    std::uint64_t given_up;  // at 10 figures a second, the next figure due 100 ms on
  };
  const LossCase cases[] = {{0, 0},
                            {40 * kMillisecond, 0},
                            {330 * kMillisecond, 230 * kMillisecond},
                            {5030 * kMillisecond, 4930 * kMillisecond}};
  constexpr std::uint64_t kApart = 100 * kMillisecond;
  for (const LossCase& loss : cases) {
    SetUp();
    SetSpeed(10);
    DrawFigures(3);
    EXPECT_EQ(PaceGivenUp(), 0u);
    const std::uint64_t before = host_.now();
    host_.Lose(loss.lost);
    const std::vector<std::uint64_t> began = DrawFigures(3);
    EXPECT_EQ(PaceGivenUp(), loss.given_up) << loss.lost;
    if (loss.given_up == 0) {
      // Made up: the figures keep to the times they had from the start.
      EXPECT_EQ(began[1] % kApart, 0u) << loss.lost;
    } else {
      // Given up: the pace starts afresh from the late figure.
      EXPECT_EQ(began[0], before + loss.lost);
      EXPECT_EQ(began[1], began[0] + kApart);
    }
    EXPECT_EQ(began[2], began[1] + kApart) << loss.lost;
  }
}

struct SleepCase {
  const char* name;
  InputEvent event;
  std::vector<std::uint64_t> began_ms;  // the figures after the first, from its start
  std::uint32_t speed_after;
};

// At 1 figure a second, an event arrives half-way through the sleep before the second figure.
TEST_F(PacingTest, InputDuringASleepIsTakenAsItArrives) {
  const SleepCase cases[] = {
      {"a letter is queued and the sleep goes on", KeyDown('a', 30), {1000, 2000, 3000}, 1},
      {"a release changes nothing", {InputKind::kKeyUp, 0, 30}, {1000, 2000, 3000}, 1},
      {"Ctrl+F12 doubles the speed from now",
       Signal(InputKind::kDoubleSpeed),
       {1000, 1500, 2000},
       2},
      {"Ctrl+F11 at the slowest speed keeps it",
       Signal(InputKind::kHalveSpeed),
       {1000, 2000, 3000},
       1},
  };
  for (const SleepCase& sleep : cases) {
    host_ = RecordingHost();
    SetUp();
    SetSpeed(1);
    host_.ScriptAt(sleep.event, 500 * kMillisecond);
    const std::vector<std::uint64_t> began = DrawFigures(4, Kind::kCircles);
    ASSERT_EQ(host_.taken.size(), 1u) << sleep.name;
    EXPECT_EQ(host_.taken[0].at, 500 * kMillisecond) << sleep.name;
    std::vector<std::uint64_t> after_ms;
    for (std::size_t n = 1; n < began.size(); ++n) after_ms.push_back(began[n] / kMillisecond);
    EXPECT_EQ(after_ms, sleep.began_ms) << sleep.name;
    EXPECT_EQ(Speed(), sleep.speed_after) << sleep.name;
  }
  EXPECT_EQ(PollKey(), "");
}

TEST_F(PacingTest, AKeyTakenDuringASleepIsInTheQueueAtTheNextFigure) {
  SetSpeed(1);
  host_.ScriptAt(KeyDown(27, scan::kEscape), 300 * kMillisecond);
  DrawFigures(1, Kind::kCircles);
  EXPECT_EQ(host_.now(), 1 * kSecond);
  EXPECT_EQ(PollKey(), "\x1b");
}

TEST_F(PacingTest, CtrlBreakDuringASleepEndsTheRunAtOnce) {
  SetSpeed(1);
  host_.ScriptAt(Signal(InputKind::kCtrlBreak), 400 * kMillisecond);
  host_.ScriptAt(KeyDown('x', 45), 2 * kSecond);  // answers the prompt
  bool ended = false;
  try {
    DrawFigures(3, Kind::kCircles);
  } catch (const hosts::MemoryHost::Exited& exited) {
    ended = exited.status == 0;
  }
  EXPECT_TRUE(ended);
  ASSERT_FALSE(host_.endless_waits.empty());
  // The prompt's short delay, then the wait for its key.
  EXPECT_EQ(host_.endless_waits[0], TimerTickStart(TimerTicksAt(400 * kMillisecond) + 5));
}

struct ChangeCase {
  const char* name;
  std::uint32_t before;
  InputKind key;
  std::uint32_t after;
};

TEST_F(PacingTest, CtrlF11HalvesAndCtrlF12DoublesTheSpeed) {
  const ChangeCase cases[] = {
      {"halved", 1751, InputKind::kHalveSpeed, 875},
      {"halved at the slowest", 1, InputKind::kHalveSpeed, 1},
      {"doubled", 1751, InputKind::kDoubleSpeed, 3502},
      {"doubled to the fastest", 50'000'000, InputKind::kDoubleSpeed, 100'000'000},
      {"doubled past the fastest", 67'108'864, InputKind::kDoubleSpeed, kFullSpeed},
      {"doubled at full speed", kFullSpeed, InputKind::kDoubleSpeed, kFullSpeed},
      {"halved at full speed before any drawing", kFullSpeed, InputKind::kHalveSpeed, kFullSpeed},
  };
  for (const ChangeCase& change : cases) {
    SetUp();
    SetSpeed(change.before);
    host_.Script(Signal(change.key));
    DrawFigures(1);
    EXPECT_EQ(Speed(), change.after) << change.name;
  }
}

// A machine whose drawing takes time: each look at the host comes 32 microseconds after the one
// before, so that at full speed the figures come at a million a second.
class BusyHost : public hosts::MemoryHost {
 public:
  void Show(const Screen& screen) override {
    drawing_ += 32'000;
    MemoryHost::Show(screen);
  }
  std::uint64_t Now() override { return MemoryHost::Now() + drawing_; }

 private:
  std::uint64_t drawing_ = 0;
};

TEST(SpeedFromFullSpeed, CtrlF11StartsFromHalfTheRateMeasuredOverTheLastSecond) {
  BusyHost host;
  StartConsole(host);
  EnterGraphicsScreen();
  // 1.2 seconds of drawing: each look at the host is kFiguresPerService circles.
  const int looks = 37500;
  host.Script(Signal(InputKind::kHalveSpeed), 0, looks);
  for (int figure = 0; figure < looks * kFiguresPerService; ++figure) {
    CheckBreakKeys();
    DrawCircle(320, 240, 1, 1);
  }
  CheckBreakKeys();
  EXPECT_EQ(Speed(), 500000u);
}

TEST(SpeedName, NamesTheFiguresASecondOrFullSpeed) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {kFullSpeed, "full speed"},
      {1, "1 figure/s"},
      {1751, "1751 figures/s"},
      {100'000'000, "100000000 figures/s"},
  };
  for (const auto& [speed, name] : cases) EXPECT_EQ(SpeedName(speed), name);
}

TEST(SetSpeed, KeepsToTheSpeedsRange) {
  hosts::MemoryHost host;
  StartConsole(host);
  EXPECT_EQ(Speed(), kFullSpeed);
  SetSpeed(200'000'000);
  EXPECT_EQ(Speed(), kFastestSpeed);
  SetSpeed(1751);
  EXPECT_EQ(Speed(), 1751u);
  StartConsole(host);
  EXPECT_EQ(Speed(), kFullSpeed) << "a fresh start is at full speed";
}

}  // namespace
