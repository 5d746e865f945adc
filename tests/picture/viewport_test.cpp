#include "hosts/picture/viewport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace hosts::picture {
namespace {

struct FitCase {
  int output_width, output_height, source_width, source_height;
  Rect picture;
  int scale_x, scale_y;
  bool smoothing;
  PictureScale scale = PictureScale::kFit;
};

class FitPictureTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPictureTest, CentresTheLargest4By3PictureAndEnlargesByWholeFactors) {
  const FitCase& c = GetParam();
  const Viewport viewport =
      FitPicture(c.output_width, c.output_height, c.source_width, c.source_height, c.scale);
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
        // The text screen's 720 x 400 fills the same 4:3 picture, its pixels taller than wide.
        FitCase{640, 480, 720, 400, {0, 0, 640, 480}, 1, 1, true},
        FitCase{1400, 960, 720, 400, {60, 0, 1280, 960}, 1, 2, true},
        FitCase{1920, 1080, 720, 400, {240, 0, 1440, 1080}, 2, 2, true},
        FitCase{1280, 960, 720, 400, {0, 0, 1280, 960}, 1, 2, true},
        FitCase{2560, 2000, 720, 400, {0, 40, 2560, 1920}, 3, 4, true},
        // A high-DPI drawable.
        FitCase{3840, 2160, 640, 480, {480, 0, 2880, 2160}, 4, 4, true},
        FitCase{3840, 2160, 720, 400, {480, 0, 2880, 2160}, 4, 5, true},
        // Tall or small windows: bars above and below; below the source size, only smoothed.
        FitCase{800, 1000, 640, 480, {0, 200, 800, 600}, 1, 1, true},
        FitCase{320, 240, 640, 480, {0, 0, 320, 240}, 1, 1, true},
        FitCase{1001, 751, 640, 480, {0, 0, 1001, 750}, 1, 1, true},
        // A minimised window.
        FitCase{0, 0, 640, 480, {0, 0, 0, 0}, 1, 1, true},
        // The whole multiple of 640 x 480 that fits, centred: bars on all sides where the output
        // is larger, nothing smoothed on the graphics screen.
        FitCase{1920, 1080, 640, 480, {320, 60, 1280, 960}, 2, 2, false, PictureScale::kInteger},
        FitCase{1920, 1080, 720, 400, {320, 60, 1280, 960}, 1, 2, true, PictureScale::kInteger},
        FitCase{1400, 960, 640, 480, {60, 0, 1280, 960}, 2, 2, false, PictureScale::kInteger},
        FitCase{1366, 768, 640, 480, {363, 144, 640, 480}, 1, 1, false, PictureScale::kInteger},
        FitCase{3840, 2160, 640, 480, {640, 120, 2560, 1920}, 4, 4, false, PictureScale::kInteger},
        FitCase{1279, 959, 640, 480, {319, 239, 640, 480}, 1, 1, false, PictureScale::kInteger},
        // Smaller than one whole picture: fitted as without the whole multiple.
        FitCase{320, 240, 640, 480, {0, 0, 320, 240}, 1, 1, true, PictureScale::kInteger},
        FitCase{0, 0, 640, 480, {0, 0, 0, 0}, 1, 1, true, PictureScale::kInteger}),
    [](const ::testing::TestParamInfo<FitCase>& info) {
      const FitCase& c = info.param;
      return "Output" + std::to_string(c.output_width) + "x" + std::to_string(c.output_height) +
             "Source" + std::to_string(c.source_width) + "x" + std::to_string(c.source_height) +
             (c.scale == PictureScale::kInteger ? "Whole" : "");
    });

TEST(FitPicture, StaysInsideTheOutputCentredAnd4By3ForEverySize) {
  for (int width = 1; width <= 2600; width += 37) {
    for (int height = 1; height <= 1700; height += 23) {
      // The graphics screen and the text screen.
      for (const auto& [source_width, source_height] : {std::pair{640, 480}, std::pair{720, 400}}) {
        const Viewport viewport = FitPicture(width, height, source_width, source_height);
        const Rect& p = viewport.picture;
        SCOPED_TRACE(testing::Message()
                     << width << " x " << height << ", " << source_width << " x " << source_height);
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
        ASSERT_TRUE(viewport.scale_x == 1 || viewport.EnlargedWidth(source_width) <= p.width);
        ASSERT_TRUE(viewport.scale_y == 1 || viewport.EnlargedHeight(source_height) <= p.height);
        ASSERT_GT(viewport.EnlargedWidth(source_width) + source_width, p.width);
        ASSERT_GT(viewport.EnlargedHeight(source_height) + source_height, p.height);
        // Switching screens neither moves nor resizes the picture.
        ASSERT_EQ(p, FitPicture(width, height, 640, 480).picture);
      }
    }
  }
}

}  // namespace
}  // namespace hosts::picture
