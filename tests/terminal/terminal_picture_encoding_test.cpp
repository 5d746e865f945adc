// The pictures a terminal is sent, read back by independent decoders: libsixel's sixel2png for
// sixel, base64 and zlib for the kitty protocol; and the whole-factor sizes they are made at.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/screen.h"
#include "hosts/picture/frame.h"
#include "hosts/picture/indexed_resize.h"
#include "hosts/terminal/kitty_picture.h"
#include "hosts/terminal/sixel.h"
#include "tests/support/child_process.h"

namespace {

using hosts::picture::IndexedPicture;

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
  const RgbImage decoded = DecodeSixel(hosts::EncodeSixel(picture, 0, picture.height));
  ASSERT_EQ(decoded.width, picture.width);
  ASSERT_EQ(decoded.height, picture.height);
  ExpectSameColours(decoded, picture, 0);
}

TEST(SixelTest, BandsOfAPictureDecodeToTheirRows) {
  // From a band's start, and ending inside a band; a height not a multiple of six.
  const IndexedPicture picture = Figures(123, 77, 2);
  for (const auto& [first, end] : {std::pair{0, 77}, std::pair{12, 30}, std::pair{48, 77}}) {
    SCOPED_TRACE(first);
    const RgbImage decoded = DecodeSixel(hosts::EncodeSixel(picture, first, end));
    ASSERT_EQ(decoded.width, picture.width);
    ASSERT_EQ(decoded.height, end - first);
    ExpectSameColours(decoded, picture, first);
  }
}

TEST(SixelTest, RunsAreCountedAndABlankScreenIsShort) {
  const IndexedPicture blank{640, 480, std::vector<std::uint8_t>(640 * 480, 0)};
  const std::string sixel = hosts::EncodeSixel(blank, 0, 480);
  EXPECT_NE(sixel.find("!640~"), std::string::npos);
  EXPECT_LT(sixel.size(), 1200u);
}

std::string DecodeBase64(const std::string& text) {
  std::string out;
  std::uint32_t word = 0;
  int bits = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;  // padding
    word = word << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(word >> bits & 0xFF);
    }
  }
  return out;
}

TEST(KittyTest, ChunksDecodeToTheFramesRgb) {
  const IndexedPicture picture = Figures(console::kGraphicsWidth, console::kGraphicsHeight, 3);
  const std::string sent = hosts::EncodeKitty(picture, 31);
  // Every command "ESC _ G keys ; payload ESC \", the first naming the image, the last m=0.
  std::string payload;
  std::vector<std::string> controls;
  for (std::size_t at = 0; at < sent.size();) {
    ASSERT_EQ(sent.compare(at, 3, "\x1b_G"), 0) << at;
    const std::size_t end = sent.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    const std::size_t semicolon = sent.find(';', at);
    controls.push_back(sent.substr(at + 3, semicolon - at - 3));
    const std::string chunk = sent.substr(semicolon + 1, end - semicolon - 1);
    EXPECT_LE(chunk.size(), hosts::kKittyChunk);
    payload += chunk;
    at = end + 2;
  }
  ASSERT_GE(controls.size(), 2u);
  EXPECT_EQ(controls.front(), "a=T,f=24,o=z,q=2,C=1,i=31,s=640,v=480,m=1");
  for (std::size_t i = 1; i + 1 < controls.size(); ++i) EXPECT_EQ(controls[i], "m=1");
  EXPECT_EQ(controls.back(), "m=0");

  const std::string packed = DecodeBase64(payload);
  std::vector<std::uint8_t> rgb(picture.pixels.size() * 3);
  uLongf length = static_cast<uLongf>(rgb.size());
  ASSERT_EQ(uncompress(rgb.data(), &length, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())),
            Z_OK);
  ASSERT_EQ(length, rgb.size());
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const auto want = Rgb(picture.pixels[i]);
    ASSERT_EQ((std::array{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}), want) << i;
  }
}

TEST(KittyTest, Base64MatchesItsDefinition) {
  EXPECT_EQ(hosts::Base64(""), "");
  EXPECT_EQ(hosts::Base64("f"), "Zg==");
  EXPECT_EQ(hosts::Base64("fo"), "Zm8=");
  EXPECT_EQ(hosts::Base64("foo"), "Zm9v");
  EXPECT_EQ(hosts::Base64("foobar"), "Zm9vYmFy");
}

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
