#include "hosts/picture/viewport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace hosts::picture {
namespace {

struct FitCase {
  int output_width, output_height, source_width, source_height;
  Rect picture;
  int scale_x, scale_y;
  bool smoothing;
};

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, CentresTheLargest4By3PictureAndEnlargesByWholeFactors) {
  const FitCase& c = GetParam();
  const Viewport viewport =
      FitPicture(c.output_width, c.output_height, c.source_width, c.source_height);
  EXPECT_EQ(viewport.picture, c.picture);
  EXPECT_EQ(viewport.scale_x, c.scale_x);
  EXPECT_EQ(viewport.scale_y, c.scale_y);
  EXPECT_EQ(viewport.NeedsSmoothing(c.source_width, c.source_height), c.smoothing);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FitPictureTest,
    ::testing::Values(
        // Exact multiples: crisp blocks, nothing to smooth.
        FitCase{640, 480, 640, 480, {0, 0, 640, 480}, 1, 1, false},
        FitCase{1280, 960, 640, 480, {0, 0, 1280, 960}, 2, 2, false},
        FitCase{1400, 960, 640, 480, {60, 0, 1280, 960}, 2, 2, false},
        FitCase{1280, 1024, 640, 480, {0, 32, 1280, 960}, 2, 2, false},
        // Wide screens: bars left and right, the fraction left over smoothed.
        FitCase{1920, 1080, 640, 480, {240, 0, 1440, 1080}, 2, 2, true},
        FitCase{1366, 768, 640, 480, {171, 0, 1024, 768}, 1, 1, true},
        // The text screen's 640 x 400 fills the same 4:3 picture, its pixels taller than wide.
        FitCase{1920, 1080, 640, 400, {240, 0, 1440, 1080}, 2, 2, true},
        FitCase{1280, 960, 640, 400, {0, 0, 1280, 960}, 2, 2, true},
        FitCase{2560, 2000, 640, 400, {0, 40, 2560, 1920}, 4, 4, true},
        // A high-DPI drawable.
        FitCase{3840, 2160, 640, 480, {480, 0, 2880, 2160}, 4, 4, true},
        FitCase{3840, 2160, 640, 400, {480, 0, 2880, 2160}, 4, 5, true},
        // Tall or small windows: bars above and below; below the source size, only smoothed.
        FitCase{800, 1000, 640, 480, {0, 200, 800, 600}, 1, 1, true},
        FitCase{320, 240, 640, 480, {0, 0, 320, 240}, 1, 1, true},
        FitCase{1001, 751, 640, 480, {0, 0, 1001, 750}, 1, 1, true},
        // A minimised window.
        FitCase{0, 0, 640, 480, {0, 0, 0, 0}, 1, 1, true}));

TEST(FitPicture, StaysInsideTheOutputCentredAnd4By3ForEverySize) {
  for (int width = 1; width <= 2600; width += 37) {
    for (int height = 1; height <= 1700; height += 23) {
      for (const int source_height : {400, 480}) {
        const Viewport viewport = FitPicture(width, height, 640, source_height);
        const Rect& p = viewport.picture;
        SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << source_height);
        ASSERT_GE(p.x, 0);
        ASSERT_GE(p.y, 0);
        ASSERT_LE(p.x + p.width, width);
        ASSERT_LE(p.y + p.height, height);
        ASSERT_LE(std::abs(2 * p.x + p.width - width), 1);
        ASSERT_LE(std::abs(2 * p.y + p.height - height), 1);
        // One side fills the output; the other is 4:3 of it, rounded down.
        ASSERT_TRUE(p.width == width || p.height == height);
        ASSERT_LE(std::abs(p.width * 3 - p.height * 4), 4);
        // The enlargement never exceeds the picture unless it cannot enlarge at all.
        ASSERT_TRUE(viewport.scale_x == 1 || viewport.EnlargedWidth(640) <= p.width);
        ASSERT_TRUE(viewport.scale_y == 1 || viewport.EnlargedHeight(source_height) <= p.height);
        ASSERT_GT(viewport.EnlargedWidth(640) + 640, p.width);
      }
    }
  }
}

}  // namespace
}  // namespace hosts::picture
