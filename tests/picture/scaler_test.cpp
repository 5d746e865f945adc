#include "hosts/picture/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hosts/picture/frame.h"

namespace hosts::picture {
namespace {

struct TapsCase {
  int source, scale, picture;
  std::vector<Tap> taps;
};

class LinearTapsTest : public ::testing::TestWithParam<TapsCase> {};

TEST_P(LinearTapsTest, SampleTheEnlargedSourceAtEachOutputPixelsCentre) {
  const TapsCase& c = GetParam();
  EXPECT_EQ(LinearTaps(c.source, c.scale, c.picture), c.taps);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, LinearTapsTest,
    ::testing::Values(
        // Exact whole factors: every output pixel one source pixel.
        TapsCase{3, 1, 3, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
        TapsCase{2, 3, 6, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
        // 2 to 4 by smoothing alone: centres at -1/4 (the first pixel alone), 1/4, 3/4, 5/4 (past
        // the last centre, the last pixel alone).
        TapsCase{2, 1, 4, {{0, 0, 0}, {0, 1, 64}, {0, 1, 192}, {1, 1, 0}}},
        // Enlarged twice to 4, then smoothed to 5: centres at -0.1, 0.7, 1.5, 2.3, 3.1 in
        // enlarged pixels; only the one between the two blocks mixes.
        TapsCase{2, 2, 5, {{0, 0, 0}, {0, 0, 0}, {0, 1, 128}, {1, 1, 0}, {1, 1, 0}}},
        // Made smaller: each output pixel halfway between two.
        TapsCase{4, 1, 2, {{0, 1, 128}, {2, 3, 128}}},
        // Weights rounded to the nearest 256th: 1/3 is 85.33, 2/3 is 170.67.
        TapsCase{3,
                 1,
                 9,
                 {{0, 0, 0},
                  {0, 0, 0},
                  {0, 1, 85},
                  {0, 1, 171},
                  {1, 1, 0},
                  {1, 2, 85},
                  {1, 2, 171},
                  {2, 2, 0},
                  {2, 2, 0}}},
        TapsCase{5, 1, 0, {}}));

TEST(NearestTaps, TakeTheSourcePixelUnderEachCentre) {
  EXPECT_EQ(NearestTaps(2, 4), (std::vector<Tap>{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}}));
  // 720 columns into 640: one column in nine is not shown.
  const std::vector<Tap> taps = NearestTaps(720, 640);
  ASSERT_EQ(taps.size(), 640u);
  int skipped = 0;
  for (std::size_t i = 1; i < taps.size(); ++i) {
    EXPECT_EQ(taps[i].weight, 0u);
    ASSERT_GE(taps[i].first - taps[i - 1].first, 1);
    ASSERT_LE(taps[i].first - taps[i - 1].first, 2);
    skipped += taps[i].first - taps[i - 1].first - 1;
  }
  EXPECT_EQ(taps.front().first, 0);
  EXPECT_EQ(taps.back().first, 719);
  EXPECT_EQ(skipped, 80);
}

TEST(Mix, WeighsEachChannelAndRoundsToNearest) {
  EXPECT_EQ(Mix(0xFF102030u, 0xFF403020u, 0), 0xFF102030u);
  // (16 * 192 + 64 * 64) / 256 = 28.5 rounds to 28 (0x1C) after the half added; so do the others.
  EXPECT_EQ(Mix(0xFF102030u, 0xFF403020u, 64), 0xFF1C242Cu);
  EXPECT_EQ(Mix(0x00000000u, 0xFFFFFFFFu, 128), 0x80808080u);
  EXPECT_EQ(Mix(0x00000000u, 0xFFFFFFFFu, 255), 0xFEFEFEFEu);
  // The same colour twice is that colour, whatever the weight, with no carry between channels.
  for (const std::uint32_t colour : kPaletteArgb) {
    for (std::uint32_t weight = 0; weight < kWholeWeight; ++weight) {
      ASSERT_EQ(Mix(colour, colour, weight), colour) << std::hex << colour << " " << weight;
    }
  }
}

// A random picture in the palette's colours.
std::vector<std::uint32_t> RandomPicture(int width, int height) {
  std::mt19937 random(width * 7919 + height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::uint32_t& pixel : pixels) pixel = kPaletteArgb[random() % kPaletteArgb.size()];
  return pixels;
}

// The output, with a border of `margin` pixels on every side that scaling must leave alone.
struct Output {
  static constexpr std::uint32_t kUntouched = 0x12345678u;
  static constexpr int kMargin = 3;
  int width, height;
  std::vector<std::uint32_t> pixels;
  Output(int w, int h)
      : width(w),
        height(h),
        pixels(static_cast<std::size_t>(w + 2 * kMargin) * (h + 2 * kMargin), kUntouched) {}
  int pitch() const { return width + 2 * kMargin; }
  std::uint32_t* origin() { return pixels.data() + kMargin * pitch() + kMargin; }
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y + kMargin) * pitch() + x + kMargin];
  }
  bool BorderUntouched() const {
    for (int y = -kMargin; y < height + kMargin; ++y) {
      for (int x = -kMargin; x < width + kMargin; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < width && y < height;
        if (!inside && At(x, y) != kUntouched) return false;
      }
    }
    return true;
  }
};

Output ScaleInto(const std::vector<std::uint32_t>& source, int width, int height,
                 const Viewport& viewport) {
  Output out(viewport.picture.width, viewport.picture.height);
  PictureScaler scaler(width, height, viewport);
  scaler.Scale(source.data(), width, out.origin(), out.pitch());
  return out;
}

struct Size {
  int width, height;
};

// The source, a random picture of the first size, scaled for an output of the second.
class ScalingTest : public ::testing::TestWithParam<std::pair<Size, Size>> {
 protected:
  void ScaleWith(bool smoothing) {
    const auto& [source, output] = GetParam();
    source_ = source;
    viewport_ = FitPicture(output.width, output.height, source.width, source.height);
    ASSERT_EQ(viewport_.NeedsSmoothing(source.width, source.height), smoothing);
    pixels_ = RandomPicture(source.width, source.height);
    out_ = ScaleInto(pixels_, source.width, source.height, viewport_);
    EXPECT_TRUE(out_.BorderUntouched());
  }

  Size source_{};
  Viewport viewport_;
  std::vector<std::uint32_t> pixels_;
  Output out_{0, 0};
};

using ExactScalingTest = ScalingTest;

TEST_P(ExactScalingTest, MakesCrispBlocksOfEachSourcePixel) {
  ScaleWith(false);
  for (int y = 0; y < out_.height; ++y) {
    for (int x = 0; x < out_.width; ++x) {
      ASSERT_EQ(out_.At(x, y),
                pixels_[(y / viewport_.scale_y) * source_.width + x / viewport_.scale_x])
          << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ExactScalingTest,
                         ::testing::Values(std::pair{Size{640, 480}, Size{640, 480}},
                                           std::pair{Size{640, 480}, Size{1280, 960}},
                                           std::pair{Size{640, 480}, Size{1920, 1440}},
                                           std::pair{Size{640, 480}, Size{1400, 960}}));

// A graphics card's linear filter on the whole-factor enlargement, worked out per pixel in
// floating point: the scaler must agree to within its rounding.
std::uint32_t FilteredAt(const std::vector<std::uint32_t>& source, int width, int height,
                         const Viewport& viewport, int x, int y) {
  const int enlarged_width = viewport.EnlargedWidth(width);
  const int enlarged_height = viewport.EnlargedHeight(height);
  const auto texel = [&](int ex, int ey) {
    ex = std::clamp(ex, 0, enlarged_width - 1);
    ey = std::clamp(ey, 0, enlarged_height - 1);
    return source[(ey / viewport.scale_y) * width + ex / viewport.scale_x];
  };
  const double u = std::max(0.0, (x + 0.5) * enlarged_width / viewport.picture.width - 0.5);
  const double v = std::max(0.0, (y + 0.5) * enlarged_height / viewport.picture.height - 0.5);
  const int left = static_cast<int>(u);
  const int top = static_cast<int>(v);
  const double across = u - left;
  const double down = v - top;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const auto channel = [&](int ex, int ey) { return double(texel(ex, ey) >> shift & 0xFF); };
    const double upper = channel(left, top) * (1 - across) + channel(left + 1, top) * across;
    const double lower =
        channel(left, top + 1) * (1 - across) + channel(left + 1, top + 1) * across;
    const double value = upper * (1 - down) + lower * down;
    result |= static_cast<std::uint32_t>(std::lround(value)) << shift;
  }
  return result;
}

using SmoothedScalingTest = ScalingTest;

TEST_P(SmoothedScalingTest, AgreesWithALinearFilterOnTheWholeFactorEnlargement) {
  ScaleWith(true);
  for (int y = 0; y < out_.height; ++y) {
    for (int x = 0; x < out_.width; ++x) {
      const std::uint32_t expected =
          FilteredAt(pixels_, source_.width, source_.height, viewport_, x, y);
      const std::uint32_t got = out_.At(x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        const int difference = int(got >> shift & 0xFF) - int(expected >> shift & 0xFF);
        ASSERT_LE(std::abs(difference), 1)
            << std::hex << got << " for " << expected << std::dec << " at " << x << "," << y;
      }
    }
  }
}

// The graphics screen on a wide full-HD screen, the text screen there and on a 1400 x 960 one
// (enlarged 1 x 2, then smoothed), and a 4K screen.
INSTANTIATE_TEST_SUITE_P(Outputs, SmoothedScalingTest,
                         ::testing::Values(std::pair{Size{640, 480}, Size{1920, 1080}},
                                           std::pair{Size{720, 400}, Size{1920, 1080}},
                                           std::pair{Size{720, 400}, Size{1400, 960}},
                                           std::pair{Size{640, 480}, Size{3840, 2160}}));

TEST(PictureScaler, SamplesNearestWhereNoWholeEnlargementFits) {
  // The text screen's 720 x 400 in 640 x 480, the graphics screen's 640 x 480 in 1024 x 768.
  for (const auto& [source, output] :
       {std::pair{Size{720, 400}, Size{640, 480}}, std::pair{Size{640, 480}, Size{1366, 768}}}) {
    const Viewport viewport = FitPicture(output.width, output.height, source.width, source.height);
    const std::vector<std::uint32_t> pixels = RandomPicture(source.width, source.height);
    const Output out = ScaleInto(pixels, source.width, source.height, viewport);
    const std::vector<Tap> columns = NearestTaps(source.width, viewport.picture.width);
    const std::vector<Tap> rows = NearestTaps(source.height, viewport.picture.height);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        ASSERT_EQ(out.At(x, y), pixels[rows[y].first * source.width + columns[x].first])
            << x << "," << y << " of " << output.width << " x " << output.height;
      }
    }
  }
}

TEST(PictureScaler, TheTextScreenStaysCrispAcrossWhereItsColumnsFitExactly) {
  // On a full-HD screen the 720 columns are doubled exactly; only rows are smoothed.
  const auto screen = std::make_unique<console::Screen>();
  for (std::size_t i = 0; i < screen->text.size(); ++i) {
    screen->text[i] = {static_cast<std::uint8_t>('A' + i % 26), 0x07};
  }
  std::vector<std::uint32_t> text(static_cast<std::size_t>(kTextWidth) * kTextHeight);
  ComposeTextScreen(*screen, text.data(), kTextWidth);
  const Viewport viewport = FitPicture(1920, 1080, kTextWidth, kTextHeight);
  const Output out = ScaleInto(text, kTextWidth, kTextHeight, viewport);
  const std::uint32_t grey = kPaletteArgb[7];
  int full = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; x += 2) {
      ASSERT_EQ(out.At(x, y), out.At(x + 1, y)) << x << "," << y;
      const std::uint32_t pixel = out.At(x, y);
      // Grey and black mixed stay grey: the same level in each channel.
      ASSERT_EQ(pixel >> 16 & 0xFF, pixel & 0xFF);
      ASSERT_EQ(pixel >> 8 & 0xFF, pixel & 0xFF);
      full += pixel == grey;
    }
  }
  EXPECT_GT(full, 0);
}

}  // namespace
// From the drawing's colour indexes straight, the picture is the one its composed pixels give,
// pixel for pixel, at every kind of output: exact, smoothed and nearest.
TEST(PictureScaler, ScalesColourIndexesAsTheirComposedPixels) {
  const auto screen = std::make_unique<console::Screen>();
  screen->mode = console::ScreenMode::kGraphics;
  screen->graphics_text.fill(console::kNoText);
  std::mt19937 random(7);
  // The bits above the low four too, which the palette never sees.
  for (std::uint8_t& index : screen->pixels) index = static_cast<std::uint8_t>(random());
  std::vector<std::uint32_t> composed(std::size_t{console::kGraphicsWidth} *
                                      console::kGraphicsHeight);
  ComposeGraphicsScreen(*screen, composed.data(), console::kGraphicsWidth);
  for (const Size output :
       {Size{640, 480}, Size{1280, 960}, Size{1920, 1080}, Size{1366, 768}, Size{3840, 2160},
        Size{1000, 1200}, Size{1920, 1440}, Size{2560, 1920}}) {
    const Viewport viewport =
        FitPicture(output.width, output.height, console::kGraphicsWidth, console::kGraphicsHeight);
    const Output expected =
        ScaleInto(composed, console::kGraphicsWidth, console::kGraphicsHeight, viewport);
    Output got(viewport.picture.width, viewport.picture.height);
    PictureScaler scaler(console::kGraphicsWidth, console::kGraphicsHeight, viewport);
    scaler.ScaleIndexed(screen->pixels.data(), console::kGraphicsWidth, kPaletteArgb, got.origin(),
                        got.pitch());
    EXPECT_TRUE(got.BorderUntouched()) << output.width << " x " << output.height;
    EXPECT_TRUE(got.pixels == expected.pixels) << output.width << " x " << output.height;
  }
}

// A frame that changes a few rows of the drawing redoes only the picture's rows that read them,
// and the picture is then the one made afresh, at outputs exact and smoothed each way.
TEST(PictureScaler, RedoingTheRowsAChangeReachesGivesThePictureMadeAfresh) {
  constexpr int kWidth = console::kGraphicsWidth, kHeight = console::kGraphicsHeight;
  std::mt19937 random(11);
  std::vector<std::uint8_t> before(std::size_t{kWidth} * kHeight);
  for (std::uint8_t& index : before) index = static_cast<std::uint8_t>(random() % 16);
  // Changed: the first row, the last, one alone, and a run of three.
  const std::vector<int> changed_rows = {0, 100, 201, 202, 203, kHeight - 1};
  std::vector<std::uint8_t> after = before;
  std::vector<std::uint8_t> changed(kHeight, 0);
  for (const int row : changed_rows) {
    changed[static_cast<std::size_t>(row)] = 1;
    after[static_cast<std::size_t>(row) * kWidth + static_cast<std::size_t>(row % kWidth)] ^= 0x05;
  }
  for (const Size output :
       {Size{640, 480}, Size{1280, 960}, Size{1920, 1080}, Size{1366, 768}, Size{1000, 1200}}) {
    const Viewport viewport = FitPicture(output.width, output.height, kWidth, kHeight);
    PictureScaler scaler(kWidth, kHeight, viewport);
    const auto scaled = [&](const std::vector<std::uint8_t>& indexes) {
      Output out(viewport.picture.width, viewport.picture.height);
      scaler.ScaleIndexed(indexes.data(), kWidth, kPaletteArgb, out.origin(), out.pitch());
      return out;
    };
    Output redone = scaled(before);
    const Output afresh = scaled(after);
    std::vector<RowSpan> runs;
    scaler.RowsReading(changed, runs);
    ASSERT_FALSE(runs.empty());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_LT(runs[i].first, runs[i].end);
      if (i > 0) {
        EXPECT_LT(runs[i - 1].end, runs[i].first) << "runs touch";
      }
      scaler.ScaleIndexed(after.data(), kWidth, kPaletteArgb, redone.origin(), redone.pitch(),
                          runs[i]);
    }
    const std::string size = std::to_string(output.width) + " x " + std::to_string(output.height);
    EXPECT_TRUE(redone.BorderUntouched()) << size;
    EXPECT_TRUE(redone.pixels == afresh.pixels) << size;
    // Every row redone reads a changed row: the runs are no wider than the change.
    int redone_rows = 0;
    for (const RowSpan& run : runs) redone_rows += run.end - run.first;
    const int per_row = (viewport.picture.height + kHeight - 1) / kHeight + 1;
    EXPECT_LE(redone_rows, static_cast<int>(changed_rows.size()) * per_row) << size;
  }
}

}  // namespace hosts::picture
