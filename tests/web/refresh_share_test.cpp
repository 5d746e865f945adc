#include "hosts/web/refresh_share.h"

#include <gtest/gtest.h>

namespace hosts::web {
namespace {

constexpr double kPeriod = 1000.0 / 60;

// Frames while drawing, one a refresh from `from` on: the time of the last.
double OnTime(RefreshShare& share, double from, int frames, double period = kPeriod) {
  for (int i = 1; i <= frames; ++i) share.FrameBegan(from + i * period, true);
  return from + frames * period;
}

TEST(RefreshShare, ClimbsToTheMostAndYieldsThatShareOfTheRefreshAfterTheFrame) {
  RefreshShare share;
  share.FrameBegan(100, false);
  EXPECT_DOUBLE_EQ(share.YieldAt(), 100 + RefreshShare::kFirst * kPeriod);
  const double last = OnTime(share, 100, 200);
  EXPECT_DOUBLE_EQ(share.share(), RefreshShare::kMost);
  EXPECT_NEAR(share.YieldAt(), last + RefreshShare::kMost * kPeriod, 1e-9);
}

TEST(RefreshShare, AfterAPassingMissComesBackQuicklyToJustBelowItThenSlowly) {
  RefreshShare share;
  double time = OnTime(share, 0, 200);
  ASSERT_DOUBLE_EQ(share.share(), RefreshShare::kMost);
  time += 2 * kPeriod;  // one refresh missed
  share.FrameBegan(time, true);
  EXPECT_NEAR(share.share(), RefreshShare::kMost - RefreshShare::kGivenOnMiss, 1e-9);
  // Within a few frames, to within the margin below the share that missed.
  time = OnTime(share, time, 4);
  EXPECT_GE(share.share(), RefreshShare::kMost - RefreshShare::kMarginBelowMiss - 1e-9);
  // Past that, a little a frame: a share that keeps missing misses seldom.
  const double near_miss = share.share();
  time = OnTime(share, time, 5);
  EXPECT_NEAR(share.share(), near_miss + 5 * RefreshShare::kRegainedSlowly, 1e-9);
  OnTime(share, time, 100);
  EXPECT_DOUBLE_EQ(share.share(), RefreshShare::kMost);
}

TEST(RefreshShare, MissesGiveTheBrowserMoreDownToTheLeast) {
  RefreshShare share;
  double time = 0;
  share.FrameBegan(time, false);
  for (int i = 0; i < 30; ++i) {
    time += 3 * kPeriod;
    share.FrameBegan(time, true);
  }
  EXPECT_DOUBLE_EQ(share.share(), RefreshShare::kLeast);
  // Missed refreshes say nothing of the display's period.
  EXPECT_DOUBLE_EQ(share.refresh_period(), kPeriod);
}

TEST(RefreshShare, FollowsTheDisplaysPeriodAndIgnoresFramesAfterAWait) {
  RefreshShare share;
  constexpr double kFast = 1000.0 / 144;
  share.FrameBegan(0, false);
  double time = OnTime(share, 0, 200, kFast);
  EXPECT_NEAR(share.refresh_period(), kFast, 1e-6);
  const double climbed = share.share();
  // A frame after the program waited (a pause, a paced sleep) is no miss, however late.
  time += 500;
  share.FrameBegan(time, false);
  EXPECT_DOUBLE_EQ(share.share(), climbed);
  EXPECT_NEAR(share.refresh_period(), kFast, 1e-6);
  EXPECT_NEAR(share.YieldAt(), time + climbed * kFast, 1e-9);
}

}  // namespace
}  // namespace hosts::web
