#include "hosts/picture/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "hosts/picture/font_glyphs.h"

namespace hosts::picture {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kGrey = 0xFFAAAAAA;

class FrameTest : public ::testing::Test {
 protected:
  // Wider than the picture, so that a composer ignoring the pitch would be caught.
  static constexpr int kPitch = 700;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(kPitch * 480, 0x12345678);
  console::Screen screen_;

  std::uint32_t At(int x, int y) const { return pixels_[y * kPitch + x]; }

  // Whether the cell at `row`, `column` (from 1) shows `character` in `colour` on black.
  ::testing::AssertionResult CellShows(int row, int column, unsigned char character,
                                       std::uint32_t colour = kGrey) const {
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const bool set = (kGlyphs[character][y] & (0x80 >> x)) != 0;
        const std::uint32_t seen = At((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
        if (seen != (set ? colour : kBlack)) {
          return ::testing::AssertionFailure() << "cell " << row << "," << column << " pixel " << x
                                               << "," << y << " is " << std::hex << seen;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(FrameTest, GraphicsIndexesShowThePaletteExactly) {
  screen_.mode = console::ScreenMode::kGraphics;
  screen_.graphics_text.fill(console::kNoText);
  for (int index = 0; index < 16; ++index) screen_.pixels[index * 641] = index;
  ComposeGraphicsScreen(screen_, pixels_.data(), kPitch);
  const std::uint32_t expected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                      0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                      0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                      0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  for (int index = 0; index < 16; ++index) {
    EXPECT_EQ(At(index, index), expected[index]) << "index " << index;
  }
  EXPECT_EQ(At(639, 479), kBlack);
  EXPECT_EQ(pixels_[640], 0x12345678u) << "wrote past the row";
}

TEST_F(FrameTest, TextScreenDrawsEachCellsGlyphGreyOnBlack) {
  const std::string_view title = "Q U I B E L";
  for (std::size_t i = 0; i < title.size(); ++i) {
    screen_.text[7 * console::kTextColumns + 25 + i].character = title[i];
  }
  screen_.cursor_visible = false;
  ComposeTextScreen(screen_, pixels_.data(), kPitch);
  int lit = 0;
  for (std::size_t i = 0; i < title.size(); ++i) {
    EXPECT_TRUE(CellShows(8, 26 + static_cast<int>(i), title[i]));
  }
  for (int y = 0; y < kTextHeight; ++y) {
    for (int x = 0; x < kTextWidth; ++x) lit += At(x, y) == kGrey;
  }
  // The font is really there: the letters light pixels, and nothing else does.
  int expected_lit = 0;
  for (const char c : title) {
    for (const std::uint8_t bits : kGlyphs[static_cast<unsigned char>(c)]) {
      expected_lit += __builtin_popcount(bits);
    }
  }
  EXPECT_GT(expected_lit, 100);
  EXPECT_EQ(lit, expected_lit);
}

TEST_F(FrameTest, CursorIsAnUnderlineOnlyWhileVisible) {
  screen_.cursor_row = 3;
  screen_.cursor_column = 5;
  for (const bool visible : {true, false}) {
    screen_.cursor_visible = visible;
    ComposeTextScreen(screen_, pixels_.data(), kPitch);
    const int left = 4 * kCellWidth;
    const int top = 2 * kCellHeight;
    for (int y = 0; y < kCellHeight; ++y) {
      const bool underline = visible && (y == 13 || y == 14);
      for (int x = 0; x < kCellWidth; ++x) {
        ASSERT_EQ(At(left + x, top + y), underline ? kGrey : kBlack)
            << "visible " << visible << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(FrameTest, TextOnTheGraphicsScreenCoversOnlyItsCells) {
  screen_.mode = console::ScreenMode::kGraphics;
  screen_.pixels.fill(12);
  screen_.graphics_text.fill(console::kNoText);
  const std::string_view message = "*Break*";
  for (std::size_t i = 0; i < message.size(); ++i) {
    screen_.graphics_text[29 * console::kTextColumns + i] = {static_cast<std::uint8_t>(message[i]),
                                                             console::kTextAttribute};
  }
  ComposeGraphicsScreen(screen_, pixels_.data(), kPitch);
  for (std::size_t i = 0; i < message.size(); ++i) {
    EXPECT_TRUE(CellShows(30, 1 + static_cast<int>(i), message[i]));
  }
  // Next to the message and above it, the pixels show through.
  EXPECT_EQ(At(7 * kCellWidth, 29 * kCellHeight), kPaletteArgb[12]);
  EXPECT_EQ(At(0, 29 * kCellHeight - 1), kPaletteArgb[12]);
  EXPECT_EQ(At(639, 479), kPaletteArgb[12]);
}

}  // namespace
}  // namespace hosts::picture
