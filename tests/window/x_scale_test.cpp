// The picture's size on a 1920 x 1080 screen: --scale integer keeps it at the largest whole
// multiple of 640 x 480, full screen or in a window that --window starts in, so that every line
// is as wide as another.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// 1920 x 1080: the picture fitted to the screen would be 1440 x 1080, smoothed; the whole
// multiple is 1280 x 960, with bars on all four sides.
constexpr ScreenSize kWideScreen{1920, 1080, 320, 60, 1280, 960, 2, 0};

class XPictureScaleTest : public XWindowTest {
 protected:
  XPictureScaleTest() : XWindowTest(kWideScreen) {}

  // Whether `area` of the screen shows the graphics screen enlarged `scale` times exactly: each
  // pixel a palette colour, each `scale` x `scale` block one colour, and some lit.
  static bool ShowsWholeBlocks(const Screenshot& shot, const Geometry& area, int scale) {
    const auto& palette = hosts::picture::kPaletteArgb;
    bool lit = false;
    for (int y = area.y; y < area.y + area.height; ++y) {
      for (int x = area.x; x < area.x + area.width; ++x) {
        const std::uint32_t pixel = shot.At(x, y);
        if (std::none_of(palette.begin(), palette.end(),
                         [&](std::uint32_t argb) { return (argb & 0xFFFFFF) == pixel; })) {
          return false;
        }
        if (pixel != shot.At(x - (x - area.x) % scale, y - (y - area.y) % scale)) return false;
        lit = lit || pixel != 0;
      }
    }
    return lit;
  }

  // The picture in the window once drawing has begun: the whole of `picture`, in blocks of
  // `scale`, reaching its four edges, and nothing lit in the window around it.
  void ExpectPicture(const Geometry& picture, int scale) {
    const Geometry window = ScreenGeometry(ProgramWindow());
    const auto shows = [&](const Screenshot& shot) {
      return ShowsWholeBlocks(shot, picture, scale) && ReachesTheEdges(shot, picture) &&
             LitOnlyInsideOf(shot, window, picture);
    };
    Screenshot shot;
    if (!Eventually([&] { return shows(shot = Shoot()); })) {
      Keep(shot);
      ADD_FAILURE() << "the picture is not " << Describe(picture) << " in blocks of " << scale
                    << " in the window at " << Describe(window);
    }
  }

  // Whether, within `window`, every lit pixel lies inside `picture`.
  static bool LitOnlyInsideOf(const Screenshot& shot, const Geometry& window,
                              const Geometry& picture) {
    for (int y = window.y; y < window.y + window.height; ++y) {
      for (int x = window.x; x < window.x + window.width; ++x) {
        const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                            y < picture.y + picture.height;
        if (!inside && shot.At(x, y) != 0) return false;
      }
    }
    return true;
  }

  // Starts the program with `arguments` and ends the title with a key.
  void StartDrawingWith(const std::vector<std::string>& arguments) {
    StartProgram(arguments);
    PressUntil("space", [&] {
      const Geometry window = ScreenGeometry(ProgramWindow());
      return window.width > 0 && ShowsGraphics(Shoot());
    });
  }
};

TEST_F(XPictureScaleTest, ScaleIntegerFillsTheFullScreenWithTheWholeMultiple) {
  StartDrawingWith({"--scale", "integer"});
  ASSERT_TRUE(Eventually([&] {
    return ScreenGeometry(ProgramWindow()) == Geometry{0, 0, 1920, 1080};
  })) << "not full-screen";
  ExpectPicture({320, 60, 1280, 960}, 2);
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

TEST_F(XPictureScaleTest, WindowStartsInAWindowOfAWholeMultipleThatKeepsItWhenResized) {
  StartDrawingWith({"--window", "--scale=integer"});
  Geometry window;
  ASSERT_TRUE(Eventually([&] {
    window = ScreenGeometry(ProgramWindow());
    return window.width == 1280 && window.height == 960;
  })) << "not a window of 1280 x 960: "
      << Describe(window);
  ExpectPicture(window, 2);
  // Made larger by the user, the window keeps the picture at the whole multiple, centred.
  ASSERT_TRUE(Eventually([&] {
    window = ScreenGeometry(ProgramWindow());
    if (window.width == 1500 && window.height == 1000) return true;
    XResizeWindow(display_, ProgramWindow(), 1500, 1000);
    XFlush(display_);
    std::this_thread::sleep_for(milliseconds(100));
    return false;
  })) << "not resizable: "
      << Describe(window);
  ExpectPicture({window.x + 110, window.y + 20, 1280, 960}, 2);
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

}  // namespace
