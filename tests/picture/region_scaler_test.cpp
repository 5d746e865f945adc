// Scaling a screen into an output of any size a part at a time: the window's picture where the
// output is larger, an average of what is drawn where it is smaller, and a part redone after a
// change the same as the whole made afresh.
#include "hosts/picture/region_scaler.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/frame.h"
#include "hosts/picture/scaler.h"
#include "hosts/picture/screen_changes.h"
#include "tests/support/run_to_figure.h"

namespace hosts::picture {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

struct Size {
  int width, height;
};

std::string Named(const Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The graphics screen after `count` (at least 1) figures of the run whose clock read 12:00:00.50.
std::unique_ptr<console::Screen> ScreenAfter(std::uint64_t count) {
  return testing_support::ScreenAfter({12, 0, 0, 50}, count);
}

std::vector<std::uint32_t> Composed(const console::Screen& screen) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(SourceWidth(screen.mode)) *
                                    SourceHeight(screen.mode));
  ComposePart(screen, {0, 0, SourceWidth(screen.mode), SourceHeight(screen.mode)}, pixels.data(),
              SourceWidth(screen.mode));
  return pixels;
}

// The whole picture, made by `scaler` from `source`.
std::vector<std::uint32_t> Whole(RegionScaler& scaler, const std::vector<std::uint32_t>& source,
                                 int source_width) {
  const Rect& picture = scaler.viewport().picture;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(picture.width) * picture.height, 0);
  scaler.Scale(source.data(), source_width, out.data(), picture.width,
               {0, 0, picture.width, picture.height});
  return out;
}

TEST(AreaSpans, CutTheSourceIntoOneAreaForEachOutputPixelWithNothingLeftOut) {
  EXPECT_EQ(AreaSpans(640, 4), (std::vector<Span>{{0, 159}, {160, 319}, {320, 479}, {480, 639}}));
  EXPECT_EQ(AreaSpans(5, 2), (std::vector<Span>{{0, 1}, {2, 4}}));
  // Where the output is longer, each pixel its own source pixel.
  EXPECT_EQ(AreaSpans(2, 3), (std::vector<Span>{{0, 0}, {0, 0}, {1, 1}}));
  for (const auto& [source, picture] : {std::pair{640, 160}, {480, 119}, {720, 299}, {640, 639}}) {
    const std::vector<Span> spans = AreaSpans(source, picture);
    ASSERT_EQ(spans.size(), static_cast<std::size_t>(picture));
    int next = 0;
    for (const Span& span : spans) {
      ASSERT_EQ(span.first, next) << source << " into " << picture;
      ASSERT_GE(span.last, span.first);
      next = span.last + 1;
    }
    EXPECT_EQ(next, source) << source << " into " << picture;
  }
}

TEST(AverageOfDrawn, AveragesTheDrawnPixelsAloneAndLeavesAnEmptyAreaBlack) {
  const std::uint32_t red = 0xFFAA0000u, blue = 0xFF0000FFu;
  // A 4 x 2 area: one red pixel among black ones is red; red and blue together their mean.
  const std::vector<std::uint32_t> one_red = {kBlack, kBlack, kBlack, kBlack,
                                              kBlack, red,    kBlack, kBlack};
  EXPECT_EQ(AverageOfDrawn(one_red.data(), 4, {0, 3}, {0, 1}), red);
  const std::vector<std::uint32_t> mixed = {red, blue, kBlack, kBlack};
  EXPECT_EQ(AverageOfDrawn(mixed.data(), 4, {0, 3}, {0, 0}), 0xFF550080u);
  EXPECT_EQ(AverageOfDrawn(mixed.data(), 4, {2, 3}, {0, 0}), kBlack);
}

// Outputs at least the screen's size: the same picture as the window's scaler makes.
class RegionScalerLargerTest : public ::testing::TestWithParam<Size> {};

TEST_P(RegionScalerLargerTest, MakesTheWindowsPictureOfBothScreens) {
  const Size size = GetParam();
  const std::unique_ptr<console::Screen> screen = ScreenAfter(900);
  for (const console::ScreenMode mode :
       {console::ScreenMode::kText, console::ScreenMode::kGraphics}) {
    screen->mode = mode;
    const int width = SourceWidth(mode), height = SourceHeight(mode);
    const std::vector<std::uint32_t> source = Composed(*screen);
    const Viewport viewport = FitPicture(size.width, size.height, width, height);
    RegionScaler region(width, height, viewport);
    if (viewport.picture.width < width || viewport.picture.height < height) continue;
    EXPECT_FALSE(region.reduces());
    PictureScaler window(width, height, viewport);
    std::vector<std::uint32_t> expected(
        static_cast<std::size_t>(viewport.picture.width) * viewport.picture.height, 0);
    window.Scale(source.data(), width, expected.data(), viewport.picture.width);
    EXPECT_EQ(Whole(region, source, width), expected) << "screen " << width << "x" << height;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RegionScalerLargerTest,
                         ::testing::Values(Size{640, 480}, Size{800, 600}, Size{1280, 960},
                                           Size{1920, 1080}, Size{1366, 768}, Size{2560, 1440}),
                         [](const auto& info) { return Named(info.param); });

// Any output: after more figures, redoing only the parts of the picture that the changed tiles
// reach gives the picture made afresh, so that nothing stale stays and nothing shimmers.
class RegionScalerPartsTest : public ::testing::TestWithParam<Size> {};

TEST_P(RegionScalerPartsTest, RedoingWhatAChangeReachesGivesThePictureMadeAfresh) {
  const Size size = GetParam();
  const Viewport viewport =
      FitPicture(size.width, size.height, console::kGraphicsWidth, console::kGraphicsHeight);
  RegionScaler scaler(console::kGraphicsWidth, console::kGraphicsHeight, viewport);
  ScreenChanges changes;
  std::unique_ptr<console::Screen> screen = ScreenAfter(300);
  changes.Take(*screen);
  std::vector<std::uint32_t> source = Composed(*screen);
  std::vector<std::uint32_t> kept = Whole(scaler, source, console::kGraphicsWidth);
  for (const std::uint64_t figures : {301, 310, 400, 1000}) {
    screen = ScreenAfter(figures);
    const std::vector<Rect>& parts = changes.Take(*screen);
    ASSERT_FALSE(parts.empty());
    for (const Rect& part : parts) {
      ComposePart(*screen, part, source.data(), console::kGraphicsWidth);
    }
    for (const Rect& part : parts) {
      scaler.Scale(source.data(), console::kGraphicsWidth, kept.data(), viewport.picture.width,
                   scaler.Reach(part));
    }
    ASSERT_EQ(source, Composed(*screen)) << "after " << figures << " figures";
    ASSERT_EQ(kept, Whole(scaler, source, console::kGraphicsWidth))
        << "after " << figures << " figures";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RegionScalerPartsTest,
                         ::testing::Values(Size{160, 120}, Size{300, 225}, Size{500, 400},
                                           Size{640, 480}, Size{1000, 700}, Size{1920, 1080}),
                         [](const auto& info) { return Named(info.param); });

// Outputs smaller than the screen, down to about 160 x 120: every drawn pixel of every figure
// lights the output pixel whose area holds it, so no outline is lost.
class RegionScalerSmallerTest : public ::testing::TestWithParam<Size> {};

TEST_P(RegionScalerSmallerTest, KeepsEveryFiguresOutlineVisible) {
  const Size size = GetParam();
  const Viewport viewport =
      FitPicture(size.width, size.height, console::kGraphicsWidth, console::kGraphicsHeight);
  RegionScaler scaler(console::kGraphicsWidth, console::kGraphicsHeight, viewport);
  ASSERT_TRUE(scaler.reduces());
  const std::vector<Span> columns = AreaSpans(console::kGraphicsWidth, viewport.picture.width);
  const std::vector<Span> rows = AreaSpans(console::kGraphicsHeight, viewport.picture.height);
  // A single figure at a time, so that each outline is seen whole, and then a full batch.
  for (const std::uint64_t figures : {1, 2, 3, 4, 5, 6, 1751}) {
    const std::unique_ptr<console::Screen> screen = ScreenAfter(figures);
    if (figures < 1751) {
      // Only the last figure: what it drew over the screen before it.
      const std::unique_ptr<console::Screen> before =
          figures > 1 ? ScreenAfter(figures - 1) : std::make_unique<console::Screen>();
      for (std::size_t i = 0; i < screen->pixels.size(); ++i) {
        if (screen->pixels[i] == before->pixels[i]) screen->pixels[i] = 0;
      }
    }
    const std::vector<std::uint32_t> source = Composed(*screen);
    const std::vector<std::uint32_t> out = Whole(scaler, source, console::kGraphicsWidth);
    int lost = 0;
    std::size_t drawn = 0;
    for (int oy = 0; oy < viewport.picture.height; ++oy) {
      for (int ox = 0; ox < viewport.picture.width; ++ox) {
        bool any = false;
        for (int y = rows[oy].first; y <= rows[oy].last; ++y) {
          for (int x = columns[ox].first; x <= columns[ox].last; ++x) {
            any = any || screen->pixels[y * console::kGraphicsWidth + x] != 0;
          }
        }
        drawn += any;
        lost += any && out[oy * viewport.picture.width + ox] == kBlack;
        // Nothing lights up where nothing was drawn.
        ASSERT_TRUE(any || out[oy * viewport.picture.width + ox] == kBlack);
      }
    }
    // A figure may lie wholly off the screen; a batch cannot.
    if (figures == 1751) {
      EXPECT_GT(drawn, 0u);
    }
    EXPECT_EQ(lost, 0) << "output pixels lost after figure " << figures;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RegionScalerSmallerTest,
                         ::testing::Values(Size{160, 120}, Size{200, 150}, Size{300, 225},
                                           Size{320, 240}, Size{400, 300}, Size{639, 479},
                                           Size{700, 300}),
                         [](const auto& info) { return Named(info.param); });

}  // namespace
}  // namespace hosts::picture
