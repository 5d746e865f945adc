// The pictures a terminal is sent, read back by independent decoders: libsixel's sixel2png for
// sixel; for the kitty protocol, its commands applied here to images, their pixels inflated by
// zlib; and the whole-factor sizes they are made at.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/screen.h"
#include "hosts/picture/frame.h"
#include "hosts/picture/indexed_resize.h"
#include "hosts/terminal/kitty_picture.h"
#include "hosts/terminal/scaled_frame.h"
#include "hosts/terminal/sixel.h"
#include "tests/support/child_process.h"
#include "tests/terminal/kitty_images.h"

namespace {

using hosts::picture::IndexedPicture;
using testing_support::KittyImages;

// Outlines of rectangles in every colour, thin lines on black, as the figures leave them.
IndexedPicture Figures(int width, int height, unsigned seed) {
  IndexedPicture picture{width, height, std::vector<std::uint8_t>(width * height, 0)};
  std::mt19937 random(seed);
  for (int figure = 0; figure < 60; ++figure) {
    const int x0 = static_cast<int>(random() % width), x1 = static_cast<int>(random() % width);
    const int y0 = static_cast<int>(random() % height), y1 = static_cast<int>(random() % height);
    const auto colour = static_cast<std::uint8_t>(figure % 16);
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
      picture.pixels[y0 * width + x] = picture.pixels[y1 * width + x] = colour;
    }
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
      picture.pixels[y * width + x0] = picture.pixels[y * width + x1] = colour;
    }
  }
  return picture;
}

std::array<std::uint8_t, 3> Rgb(std::uint8_t index) {
  const console::Rgb6 colour = console::kPalette[index];
  return {console::EightBitLevel(colour.red), console::EightBitLevel(colour.green),
          console::EightBitLevel(colour.blue)};
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The sixel bytes decoded by sixel2png.
RgbImage DecodeSixel(const std::string& sixel) {
  char pattern[] = "/tmp/qt-sixel-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string in = dir + "/picture.six", out = dir + "/picture.png";
  std::ofstream(in, std::ios::binary) << sixel;
  const testing_support::ChildResult result =
      testing_support::RunCommand({"sixel2png", "-i", in, "-o", out});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  RgbImage image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, out.c_str()) != 0) {
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr);
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir.c_str());
  return image;
}

// Each pixel of `decoded` is the palette's colour of the picture's rows from `first_row`, to
// within sixel's whole percentages.
void ExpectSameColours(const RgbImage& decoded, const IndexedPicture& picture, int first_row) {
  int wrong = 0;
  for (int y = 0; y < decoded.height; ++y) {
    for (int x = 0; x < decoded.width; ++x) {
      const auto want = Rgb(picture.pixels[(first_row + y) * picture.width + x]);
      for (int channel = 0; channel < 3; ++channel) {
        const int got = decoded.pixels[(y * decoded.width + x) * 3 + channel];
        if (std::abs(got - want[channel]) > 3 && ++wrong < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << channel << ": " << got
                        << " for " << int{want[channel]};
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(SixelTest, TheWholeScreenDecodesToTheFrame) {
  const IndexedPicture picture = Figures(console::kGraphicsWidth, console::kGraphicsHeight, 1);
  const RgbImage decoded = DecodeSixel(hosts::EncodeSixel({picture}, 0, picture.height));
  ASSERT_EQ(decoded.width, picture.width);
  ASSERT_EQ(decoded.height, picture.height);
  ExpectSameColours(decoded, picture, 0);
}

TEST(SixelTest, BandsOfAPictureDecodeToTheirRows) {
  // From a band's start, and ending inside a band; a height not a multiple of six.
  const IndexedPicture picture = Figures(123, 77, 2);
  for (const auto& [first, end] : {std::pair{0, 77}, std::pair{12, 30}, std::pair{48, 77}}) {
    SCOPED_TRACE(first);
    const RgbImage decoded = DecodeSixel(hosts::EncodeSixel({picture}, first, end));
    ASSERT_EQ(decoded.width, picture.width);
    ASSERT_EQ(decoded.height, end - first);
    ExpectSameColours(decoded, picture, first);
  }
}

TEST(SixelTest, RunsAreCountedAndABlankScreenIsShort) {
  const IndexedPicture blank{640, 480, std::vector<std::uint8_t>(640 * 480, 0)};
  const std::string sixel = hosts::EncodeSixel({blank}, 0, 480);
  EXPECT_NE(sixel.find("!640~"), std::string::npos);
  EXPECT_LT(sixel.size(), 1200u);
  // Enlarged, the runs are counted in the terminal's pixels.
  EXPECT_NE(hosts::EncodeSixel({blank, nullptr, 3}, 0, 1440).find("!1920~"), std::string::npos);
}

TEST(KittyTest, Base64MatchesItsDefinition) {
  EXPECT_EQ(hosts::Base64(""), "");
  EXPECT_EQ(hosts::Base64("f"), "Zg==");
  EXPECT_EQ(hosts::Base64("fo"), "Zm8=");
  EXPECT_EQ(hosts::Base64("foo"), "Zm9v");
  EXPECT_EQ(hosts::Base64("foobar"), "Zm9vYmFy");
}

// `picture` at `scale` in the palette's colours.
std::vector<std::uint8_t> ExpectedRgb(const IndexedPicture& picture, int scale) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < picture.height * scale; ++y) {
    for (int x = 0; x < picture.width * scale; ++x) {
      const auto colour = Rgb(picture.pixels[(y / scale) * picture.width + x / scale] & 15);
      rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
  }
  return rgb;
}

// A frame of a sequence: the picture, the scale it is shown at, and whether it is sent whole.
struct Step {
  IndexedPicture picture;
  int scale = 1;
  bool whole = false;
};

IndexedPicture Changed(IndexedPicture picture, int left, int top, int width, int height,
                       unsigned seed) {
  const IndexedPicture figures = Figures(width, height, seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels[(top + y) * picture.width + left + x] = figures.pixels[y * width + x];
    }
  }
  return picture;
}

// Every pixel of one colour in another: the same figures, each colour moved round by one.
IndexedPicture Recoloured(IndexedPicture picture) {
  for (std::uint8_t& pixel : picture.pixels) {
    if (pixel != 0) pixel = static_cast<std::uint8_t>(pixel % 15 + 1);
  }
  return picture;
}

struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
};

std::vector<SequenceCase> Sequences() {
  const IndexedPicture screen = Figures(console::kGraphicsWidth, console::kGraphicsHeight, 4);
  const IndexedPicture top_left = Changed(screen, 0, 0, 90, 40, 5);
  const IndexedPicture bottom_right = Changed(top_left, 500, 400, 140, 80, 6);
  // A single pixel in the last column, and one at the first.
  IndexedPicture dots = bottom_right;
  dots.pixels[200 * 640 + 639] = 14;
  dots.pixels[300 * 640] = 9;
  const IndexedPicture small = Figures(123, 77, 7);
  // Wider than deflate reaches back once enlarged: every row sent again, not copied.
  const IndexedPicture wide = Figures(700, 3, 8);
  return {
      {"changes_in_different_places",
       {{screen, 1, true}, {top_left}, {bottom_right}, {dots}, {dots}}},
      {"enlarged_twice", {{screen, 2, true}, {top_left, 2}, {bottom_right, 2}, {dots, 2}}},
      {"colours_changed", {{screen, 1, true}, {Recoloured(screen)}, {screen}}},
      {"resized", {{screen, 1, true}, {top_left}, {top_left, 2, true}, {bottom_right, 2}}},
      {"odd_sized_picture", {{small, 1, true}, {Changed(small, 100, 70, 23, 7, 9)}}},
      {"too_wide_to_copy_a_row", {{wide, 12, true}, {Changed(wide, 0, 1, 700, 1, 10), 12}}},
  };
}

class SequenceTest : public testing::TestWithParam<SequenceCase> {};

// After each frame, the image the kitty terminal holds is that frame.
TEST_P(SequenceTest, KittyImageIsEachFrame) {
  KittyImages terminal;
  const IndexedPicture* before = nullptr;
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Step& step = GetParam().steps[i];
    const hosts::ScaledFrame frame{step.picture, step.whole ? nullptr : before, step.scale};
    const std::string sent = hosts::EncodeKitty(frame, 31);
    if (before != nullptr && !step.whole && before->pixels == step.picture.pixels) {
      EXPECT_EQ(sent, "");  // nothing changed, nothing sent
    }
    terminal.Apply(sent);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(terminal.Loading());
    ASSERT_EQ(terminal.Width(31), step.picture.width * step.scale);
    ASSERT_EQ(terminal.Height(31), step.picture.height * step.scale);
    ASSERT_TRUE(terminal.Rgb(31) == ExpectedRgb(step.picture, step.scale));
    before = &step.picture;
  }
}

// Each frame's sixel paints the pixels that changed in their new colours and leaves the rest
// unpainted; a whole frame paints every pixel.
TEST_P(SequenceTest, SixelPaintsWhatChanged) {
  const IndexedPicture* before = nullptr;
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Step& step = GetParam().steps[i];
    const hosts::ScaledFrame frame{step.picture, step.whole ? nullptr : before, step.scale};
    const int height = step.picture.height * step.scale;
    const RgbImage decoded = DecodeSixel(hosts::EncodeSixel(frame, 0, height));
    ASSERT_EQ(decoded.width, step.picture.width * step.scale);
    ASSERT_EQ(decoded.height, height);
    const std::vector<std::uint8_t> want = ExpectedRgb(step.picture, step.scale);
    int wrong = 0;
    int unpainted = -1;
    for (std::size_t p = 0; p < want.size(); ++p) {
      const int x = static_cast<int>(p / 3) % decoded.width / step.scale;
      const int y = static_cast<int>(p / 3) / decoded.width / step.scale;
      const std::size_t at = static_cast<std::size_t>(y) * step.picture.width + x;
      const bool changed =
          frame.before == nullptr || frame.before->pixels[at] != step.picture.pixels[at];
      // What sixel2png shows where nothing is painted is one colour, whichever: that of the
      // first pixel left unpainted.
      if (!changed && unpainted < 0) unpainted = static_cast<int>(p - p % 3);
      const int expected = changed ? want[p] : decoded.pixels[unpainted + p % 3];
      if (std::abs(int{decoded.pixels[p]} - expected) > 3 && ++wrong < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << (changed ? " changed" : " unchanged");
      }
    }
    EXPECT_EQ(wrong, 0);
    before = &step.picture;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, SequenceTest, testing::ValuesIn(Sequences()),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                           return std::string(info.param.name);
                         });

struct FitCase {
  int width, height, factor;
};

TEST(IndexedResizeTest, TheLargestWholeFactorThatFits) {
  const FitCase cases[] = {{640, 480, 1},  {1279, 960, 1}, {1280, 960, 2}, {2000, 1500, 3},
                           {639, 480, -2}, {320, 240, -2}, {319, 300, -3}, {100, 80, 0}};
  for (const FitCase& test : cases) {
    EXPECT_EQ(hosts::picture::WholeFactorToFit(640, 480, test.width, test.height, 4), test.factor)
        << test.width << " x " << test.height;
  }
}

TEST(IndexedResizeTest, EnlargedPixelsAreBlocks) {
  const IndexedPicture source{2, 2, {1, 2, 3, 4}};
  IndexedPicture out;
  hosts::picture::ResizeIndexed(source, 2, out);
  EXPECT_EQ(out.width, 4);
  EXPECT_EQ(out.height, 4);
  EXPECT_EQ(out.pixels,
            (std::vector<std::uint8_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
}

TEST(IndexedResizeTest, AReductionKeepsThinLinesInTheirOwnColours) {
  // A one-pixel line across and one down, each in a block's last row or column, and a lone dot.
  IndexedPicture source{7, 6, std::vector<std::uint8_t>(42, 0)};
  for (int x = 0; x < 7; ++x) source.pixels[2 * 7 + x] = 12;
  for (int y = 0; y < 6; ++y) source.pixels[y * 7 + 5] = 9;
  source.pixels[5 * 7 + 0] = 14;
  IndexedPicture out;
  hosts::picture::ResizeIndexed(source, -3, out);
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.height, 2);
  EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{12, 9, 12, 14, 9, 0}));
}

}  // namespace
