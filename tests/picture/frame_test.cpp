#include "hosts/picture/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/font_glyphs.h"

namespace hosts::picture {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kGrey = 0xFFAAAAAA;

class FrameTest : public ::testing::Test {
 protected:
  // Wider than either picture, so that a composer ignoring the pitch would be caught.
  static constexpr int kPitch = 760;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(kPitch * 480, 0x12345678);
  console::Screen screen_;

  std::uint32_t At(int x, int y) const { return pixels_[y * kPitch + x]; }

  // Whether the `width` x 16 block at `left`, `top` shows `character` in `colour` on black: the
  // glyph's 8 columns, then on a text cell the ninth column as the VGA draws it.
  ::testing::AssertionResult BlockShows(int left, int top, int width, unsigned char character,
                                        std::uint32_t colour = kGrey) const {
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < width; ++x) {
        const int dot = x < kGlyphWidth ? x : kGlyphWidth - 1;
        const bool set = (x < kGlyphWidth || (character >= 0xC0 && character <= 0xDF)) &&
                         (kGlyphs[character][y] & (0x80 >> dot)) != 0;
        const std::uint32_t seen = At(left + x, top + y);
        if (seen != (set ? colour : kBlack)) {
          return ::testing::AssertionFailure() << "block at " << left << "," << top << " pixel "
                                               << x << "," << y << " is " << std::hex << seen;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  // The cell at `row`, `column` (from 1) of the graphics screen's text grid.
  ::testing::AssertionResult GraphicsCellShows(int row, int column, unsigned char character) const {
    return BlockShows((column - 1) * 8, (row - 1) * 16, 8, character);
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

// The demo's own title, as the window receives it when the pause begins.
std::unique_ptr<console::Screen> TitleScreen() {
  struct TitleShown {};
  struct TitleHost : hosts::MemoryHost {
    std::unique_ptr<console::Screen> at_pause;
    bool WaitForInput(console::InputEvent& event, console::Deadline wait) override {
      if (wait.kind == console::Deadline::Kind::kNow) return MemoryHost::WaitForInput(event, wait);
      at_pause = std::make_unique<console::Screen>(console::CurrentScreen());
      throw TitleShown{};
    }
  } host;
  console::StartConsole(host);
  EXPECT_THROW(demo::RunDemo(), TitleShown);
  return std::move(host.at_pause);
}

TEST_F(FrameTest, CanvasPaletteGivesTheSameColoursInRedGreenBlueAlphaBytes) {
  screen_.mode = console::ScreenMode::kGraphics;
  screen_.graphics_text.fill(console::kNoText);
  // The colours beside a letter of text, in the second cell and on.
  for (int index = 0; index < 16; ++index) screen_.pixels[8 + index] = index;
  screen_.graphics_text[0] = {'A', console::kTextAttribute};
  std::vector<std::uint32_t> argb(pixels_);
  ComposeGraphicsScreen(screen_, argb.data(), kPitch);
  ComposeGraphicsScreen(screen_, pixels_.data(), kPitch, kPaletteRgbaBytes);
  for (int y = 0; y < 480; y += 3) {
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t word = At(x, y);
      std::uint8_t bytes[4];
      std::memcpy(bytes, &word, sizeof bytes);
      const std::uint32_t expected = argb[y * kPitch + x];
      ASSERT_EQ(bytes[0], (expected >> 16) & 0xFF) << "red at " << x << "," << y;
      ASSERT_EQ(bytes[1], (expected >> 8) & 0xFF) << "green at " << x << "," << y;
      ASSERT_EQ(bytes[2], expected & 0xFF) << "blue at " << x << "," << y;
      ASSERT_EQ(bytes[3], 0xFF) << "alpha at " << x << "," << y;
    }
  }
  // Colour 6 is one whose red and blue differ.
  std::uint8_t brown[4];
  const std::uint32_t word = At(8 + 6, 0);
  std::memcpy(brown, &word, sizeof brown);
  EXPECT_EQ(brown[0], 0xAA);
  EXPECT_EQ(brown[1], 0x55);
  EXPECT_EQ(brown[2], 0x00);
}

TEST_F(FrameTest, TitleStandsInNineDotCellsOfTheSevenHundredTwentyByFourHundredPicture) {
  ComposeTextScreen(*TitleScreen(), pixels_.data(), kPitch);
  struct Line {
    std::string_view text;
    int left, top;  // of its first cell, in pixels
  };
  const Line lines[] = {{demo::kTitleLine, 225, 112},   // row 8, column 26
                        {demo::kCreditLine, 297, 144},  // row 10, column 34
                        {demo::kYearLine, 324, 160}};   // row 11, column 37
  std::vector<bool> in_title(kPitch * 400, false);
  for (const Line& line : lines) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const int left = line.left + 9 * static_cast<int>(i);
      EXPECT_TRUE(BlockShows(left, line.top, 9, line.text[i])) << line.text << " at " << i;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) in_title[(line.top + y) * kPitch + left + x] = true;
      }
    }
  }
  // Nothing else is lit, the first letter's left edge is lit, and the picture ends at 720 x 400.
  int leftmost = 720;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const std::uint32_t pixel = At(x, y);
      ASSERT_TRUE(pixel == kBlack || (pixel == kGrey && in_title[y * kPitch + x]))
          << std::hex << pixel << " at " << std::dec << x << "," << y;
      if (pixel == kGrey) leftmost = std::min(leftmost, x);
    }
    ASSERT_EQ(At(720, y), 0x12345678u) << "wrote past the row";
  }
  EXPECT_EQ(leftmost, 225);
  EXPECT_EQ(At(0, 400), 0x12345678u) << "wrote past the last row";
}

// Each case's glyph lights its eighth column somewhere, so that the ninth column tells.
TEST_F(FrameTest, NinthColumnRepeatsTheEighthForLineDrawingCharactersOnly) {
  struct Case {
    std::uint8_t character;
    bool repeats;
  };
  const Case cases[] = {// The line-drawing codes, from the first to the last.
                        {0xC0, true},
                        {0xC4, true},
                        {0xC5, true},
                        {0xCD, true},
                        {0xDA, true},
                        {0xDB, true},
                        {0xDC, true},
                        {0xDE, true},
                        {0xDF, true},
                        // Shades, symbols and letters just outside them, and far away.
                        {0xB0, false},
                        {0xB1, false},
                        {0xB2, false},
                        {0xEC, false},
                        {0xF4, false},
                        {'_', false},
                        {0x1A, false},
                        {0x01, false}};
  screen_.cursor_visible = false;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    screen_.text[i * 2].character = cases[i].character;
  }
  ComposeTextScreen(screen_, pixels_.data(), kPitch);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << std::hex << int{c.character});
    const int left = static_cast<int>(i) * 2 * 9;
    int eighth_lit_rows = 0;
    for (int y = 0; y < 16; ++y) {
      const bool eighth = At(left + 7, y) == kGrey;
      eighth_lit_rows += eighth;
      EXPECT_EQ(At(left + 8, y), eighth && c.repeats ? kGrey : kBlack) << "row " << y;
    }
    EXPECT_GT(eighth_lit_rows, 0) << "the eighth column is dark: a case that tells nothing";
    EXPECT_TRUE(BlockShows(left, 0, 9, c.character));
  }
}

TEST_F(FrameTest, EveryCodeButTheSpaceHasAGlyph) {
  std::vector<int> blank;
  for (int code = 0x01; code <= 0xFE; ++code) {
    if (code == 0x20) continue;
    int lit = 0;
    for (const std::uint8_t bits : kGlyphs[code]) lit += __builtin_popcount(bits);
    if (lit == 0) blank.push_back(code);
  }
  EXPECT_EQ(blank, std::vector<int>{});
  for (const int code : {0x00, 0x20, 0xFF}) {
    for (const std::uint8_t bits : kGlyphs[code]) EXPECT_EQ(bits, 0) << code;
  }
}

TEST_F(FrameTest, CursorIsAnUnderlineAcrossTheCellOnlyWhileVisible) {
  screen_.cursor_row = 3;
  screen_.cursor_column = 5;
  for (const bool visible : {true, false}) {
    screen_.cursor_visible = visible;
    ComposeTextScreen(screen_, pixels_.data(), kPitch);
    const int left = 4 * 9;
    const int top = 2 * 16;
    for (int y = 0; y < 16; ++y) {
      const bool underline = visible && (y == 13 || y == 14);
      for (int x = 0; x < 9; ++x) {
        ASSERT_EQ(At(left + x, top + y), underline ? kGrey : kBlack)
            << "visible " << visible << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(At(left - 1, top + 13), kBlack);
    EXPECT_EQ(At(left + 9, top + 13), kBlack);
  }
}

TEST_F(FrameTest, TextOnTheGraphicsScreenStandsInEightDotCellsCoveringOnlyThemselves) {
  screen_.mode = console::ScreenMode::kGraphics;
  screen_.pixels.fill(12);
  screen_.graphics_text.fill(console::kNoText);
  const std::string_view message = "*Break*";
  for (std::size_t i = 0; i < message.size(); ++i) {
    screen_.graphics_text[29 * console::kTextColumns + 72 + i] = {
        static_cast<std::uint8_t>(message[i]), console::kTextAttribute};
  }
  screen_.graphics_text[0] = {0xC4, console::kTextAttribute};  // no ninth column here
  ComposeGraphicsScreen(screen_, pixels_.data(), kPitch);
  for (std::size_t i = 0; i < message.size(); ++i) {
    EXPECT_TRUE(GraphicsCellShows(30, 73 + static_cast<int>(i), message[i]));
  }
  EXPECT_TRUE(GraphicsCellShows(1, 1, 0xC4));
  // Next to the text and above it, the pixels show through.
  EXPECT_EQ(At(8, 0), kPaletteArgb[12]);
  EXPECT_EQ(At(71 * 8 + 7, 29 * 16), kPaletteArgb[12]);
  EXPECT_EQ(At(72 * 8, 29 * 16 - 1), kPaletteArgb[12]);
  EXPECT_EQ(At(639, 0), kPaletteArgb[12]);
  EXPECT_EQ(At(640, 479), 0x12345678u) << "wrote past the row";
}

// A kept picture holds the colour indexes of exactly the pixels that are shown, on either screen,
// the graphics screen with text on it or none.
TEST_F(FrameTest, TheIndexedPictureIsTheShownPictureBeforeItsColours) {
  for (const auto& [mode, with_text] : {std::pair{console::ScreenMode::kText, true},
                                        std::pair{console::ScreenMode::kGraphics, true},
                                        std::pair{console::ScreenMode::kGraphics, false}}) {
    SCOPED_TRACE(mode == console::ScreenMode::kText ? "text" : "graphics");
    SCOPED_TRACE(with_text ? "with text" : "without text");
    screen_.mode = mode;
    screen_.cursor_visible = true;
    // Bits above the colour's are not shown.
    for (std::size_t i = 0; i < screen_.pixels.size(); ++i) {
      screen_.pixels[i] = static_cast<std::uint8_t>(i * 5 % 16 + i % 3 * 16);
    }
    screen_.graphics_text.fill(console::kNoText);
    for (int column = 0; with_text && column < 20; ++column) {
      const console::TextCell cell = {static_cast<std::uint8_t>('A' + column), 0x07};
      screen_.text[7 * console::kTextColumns + column] = cell;
      screen_.graphics_text[29 * console::kTextColumns + column] = cell;
    }
    const IndexedPicture picture = ComposeIndexed(screen_);
    const bool text = mode == console::ScreenMode::kText;
    ASSERT_EQ(picture.width, text ? kTextWidth : console::kGraphicsWidth);
    ASSERT_EQ(picture.height, text ? kTextHeight : console::kGraphicsHeight);
    if (text) {
      ComposeTextScreen(screen_, pixels_.data(), kPitch);
    } else {
      ComposeGraphicsScreen(screen_, pixels_.data(), kPitch);
    }
    int differing = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        differing += kPaletteArgb[picture.pixels[y * picture.width + x]] != At(x, y);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace hosts::picture
