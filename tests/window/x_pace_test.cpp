// The drawing's pace in a real X server: Pause halts it, and at a speed the screen shows the
// full-speed run's figures at that rate while the program sleeps.
#include <gtest/gtest.h>
// clang-format off
#include "console/drawing.h"
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/frame.h"
#include "figures/figure_recorder.h"
#include "tests/support/figure_finder.h"
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace testing_support;

// The title says so while the drawing is halted.
TEST_F(XWindowTest, PauseHaltsTheDrawingUntilAKey) {
  StartDrawing();
  const std::string drawing = "Quibel Tanvor \u2014 full speed";
  EXPECT_EQ(WindowTitle(), drawing);
  Key("Pause");
  const std::optional<Screenshot> still = AwaitStill();
  ASSERT_TRUE(still) << "still drawing";
  const Screenshot& halted = *still;
  EXPECT_TRUE(Eventually([&] { return WindowTitle() == drawing + " \u2014 paused"; }))
      << WindowTitle();
  Key("Shift_L");  // a modifier alone leaves the pause on
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(Shoot() == halted) << "Shift ended the pause";
  EXPECT_EQ(WindowTitle(), drawing + " \u2014 paused");
  Key("b");
  EXPECT_TRUE(Eventually([&] { return !(Shoot() == halted); })) << "did not go on";
  EXPECT_TRUE(Eventually([&] { return WindowTitle() == drawing; })) << WindowTitle();
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

class XPacedWindowTest : public XWindowTest {
 protected:
  // The picture's pixels are the graphics screen's, exactly doubled.
  Picture SeePicture() {
    return testing_support::SeePicture(display_, DefaultRootWindow(display_), size_.picture_left,
                                       size_.picture_top, size_.graphics_scale);
  }

  // The processor time of the program's main thread, which draws, in seconds.
  double DrawingThreadSeconds() {
    const std::string path =
        "/proc/" + std::to_string(program_) + "/task/" + std::to_string(program_) + "/stat";
    std::ifstream stat(path);
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    long user = 0, system = 0;
    const std::size_t at = text.rfind(')');
    if (at == std::string::npos) return 0;
    std::sscanf(text.c_str() + at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                &user, &system);
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
};

TEST_F(XPacedWindowTest, AtASpeedTheScreenShowsTheFullSpeedFiguresAtThatRateWhileTheProgramSleeps) {
  if (std::string_view(QUIBEL_LIBFAKETIME).empty()) GTEST_SKIP() << "libfaketime is not installed";
  // The time of day frozen at noon, so that the run's figures are known; the monotonic clock,
  // which paces them, runs on.
  StartProgram({"--speed", "1751"},
               {"LD_PRELOAD=" QUIBEL_LIBFAKETIME, "FAKETIME=2024-01-01 12:00:00",
                "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC"});
  EXPECT_TRUE(Eventually([&] { return WindowTitle() == "Quibel Tanvor \u2014 1751 figures/s"; }))
      << "title: " << WindowTitle();
  // The graphics screen on the whole picture.
  PressUntil("space", [&] { return ShowsDrawing(SeePicture()); });

  // Two looks two seconds apart, then the same after Ctrl+F12.
  std::vector<Picture> pictures;
  const double drawing_before = DrawingThreadSeconds();
  pictures.push_back(SeePicture());
  std::this_thread::sleep_for(milliseconds(2000));
  pictures.push_back(SeePicture());
  const double drawing_seconds = DrawingThreadSeconds() - drawing_before;
  const double wall_seconds =
      std::chrono::duration<double>(pictures[1].seen - pictures[0].seen).count();
  Key("ctrl+F12");
  ASSERT_TRUE(Eventually([&] { return WindowTitle() == "Quibel Tanvor \u2014 3502 figures/s"; }))
      << "title: " << WindowTitle();
  pictures.push_back(SeePicture());
  std::this_thread::sleep_for(milliseconds(2000));
  pictures.push_back(SeePicture());
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);

  const std::vector<std::optional<std::uint64_t>> found =
      FigureFinder(pictures, 200000).Find({12, 0, 0, 0});
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_TRUE(pictures[i].in_palette) << "picture " << i;
    ASSERT_TRUE(found[i]) << "picture " << i << " is no screen of the full-speed run";
  }
  // Wide bounds: they tell paced from unpaced, not how well the machine keeps time.
  EXPECT_NEAR(Rate(pictures[0], *found[0], pictures[1], *found[1]), 1751, 1751 * 0.25);
  EXPECT_NEAR(Rate(pictures[2], *found[2], pictures[3], *found[3]), 3502, 3502 * 0.25);
  EXPECT_LT(drawing_seconds, wall_seconds / 2) << "the drawing thread did not sleep";
}

}  // namespace
