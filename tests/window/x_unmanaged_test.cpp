// A real X server with no window manager: the program places its window itself, over the whole
// screen and, in a window, inside it.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <string>

namespace {

using namespace testing_support;

// A screen with no window manager, and where the program's window goes on it when it leaves
// full-screen.
struct UnmanagedScreen {
  ScreenSize screen;
  int windowed_x, windowed_y, windowed_width, windowed_height;
};

class XWindowWithoutManagerTest : public XWindowTest,
                                  public ::testing::WithParamInterface<UnmanagedScreen> {
 protected:
  XWindowWithoutManagerTest() : XWindowTest(GetParam().screen) {}

  // The figures fill the picture in `area` whole, and nothing is lit outside it.
  void ExpectTheFiguresToFill(const Geometry& area) {
    const Geometry picture = PictureIn(area);
    Screenshot shot;
    if (!Eventually([&] {
          shot = Shoot();
          return ReachesTheEdges(shot, picture) && LitOnlyInside(shot, picture);
        })) {
      Keep(shot);
      ADD_FAILURE() << "the figures do not fill the picture at " << Describe(picture);
    }
  }
};

TEST_P(XWindowWithoutManagerTest, TheWindowFillsTheScreenWithTheWholePictureAndStaysOnIt) {
  StartProgram();
  // Full-screen: the program places the window over the whole screen itself.
  const Geometry screen{0, 0, size_.width, size_.height};
  ASSERT_TRUE(Eventually([&] { return ScreenGeometry(ProgramWindow()) == screen; }))
      << "the window is at " << Describe(ScreenGeometry(ProgramWindow()));
  PressUntil("space", [&] { return ShowsGraphics(Shoot()); });
  ExpectTheFiguresToFill(screen);

  // In a window: on the screen, the picture inside it.
  Key("alt+Return");
  const UnmanagedScreen& expected = GetParam();
  const Geometry windowed{expected.windowed_x, expected.windowed_y, expected.windowed_width,
                          expected.windowed_height};
  ASSERT_TRUE(Eventually([&] { return ScreenGeometry(ProgramWindow()) == windowed; }))
      << "the window is at " << Describe(ScreenGeometry(ProgramWindow()));
  ExpectTheFiguresToFill(windowed);
  // On the small screen the window does not change, and the switch may still be under way: keys
  // that come meanwhile may be lost, so Escape is pressed until the window goes.
  PressUntil("Escape", [&] { return ProgramWindow() == 0; });
  EXPECT_EQ(ProgramExit(), 0);
}

// A wide screen where the window starts smaller than the screen, and one smaller than the window
// would be, which it then fills in a window too.
INSTANTIATE_TEST_SUITE_P(
    Unmanaged, XWindowWithoutManagerTest,
    ::testing::Values(
        UnmanagedScreen{{1366, 768, 171, 0, 1024, 768, 0, 0, false}, 363, 144, 640, 480},
        UnmanagedScreen{{320, 200, 27, 0, 266, 200, 0, 0, false}, 0, 0, 320, 200}),
    [](const ::testing::TestParamInfo<UnmanagedScreen>& info) {
      return std::to_string(info.param.screen.width) + "x" +
             std::to_string(info.param.screen.height);
    });

}  // namespace
