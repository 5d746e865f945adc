// What changed on the screen since it was last taken: tiles of the graphics screen cut down to
// the changed pixels, the whole image for a new mode, new text or after Forget.
#include "hosts/picture/screen_changes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/screen.h"

namespace hosts::picture {
namespace {

using console::kGraphicsHeight;
using console::kGraphicsWidth;

// Each test gets a fresh fixture, so the first Take of a test gives the whole image. Tests about
// smaller parts therefore call Take once and drop its result, which makes the present screen the
// one that later calls compare with.
class ScreenChangesTest : public ::testing::Test {
 protected:
  ScreenChangesTest() {
    screen_->mode = console::ScreenMode::kGraphics;
    screen_->graphics_text.fill(console::kNoText);
  }

  void Set(int x, int y, std::uint8_t colour) {
    screen_->pixels[static_cast<std::size_t>(y) * kGraphicsWidth + x] = colour;
  }

  // The right and lower edges are exclusive: {5, 10, 16, 1} holds x from 5 to 20 and only the row
  // y = 10. Touching parts thus never share a pixel.
  static bool Inside(const Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
  }

  std::unique_ptr<console::Screen> screen_ = std::make_unique<console::Screen>();
  ScreenChanges changes_;
};

TEST_F(ScreenChangesTest, GivesTheWholeImageFirstAndNothingWhenNothingChanged) {
  EXPECT_EQ(changes_.Take(*screen_), (std::vector<Rect>{{0, 0, kGraphicsWidth, kGraphicsHeight}}));
  EXPECT_TRUE(changes_.Take(*screen_).empty());
  changes_.Forget();
  EXPECT_EQ(changes_.Take(*screen_).size(), 1u);
  // The text screen is its own 720 x 400 image.
  screen_->mode = console::ScreenMode::kText;
  EXPECT_EQ(changes_.Take(*screen_), (std::vector<Rect>{{0, 0, kTextWidth, kTextHeight}}));
  EXPECT_TRUE(changes_.Take(*screen_).empty());
  screen_->cursor_column = 5;
  EXPECT_EQ(changes_.Take(*screen_).size(), 1u);
}

TEST_F(ScreenChangesTest, TextPrintedOnTheGraphicsScreenRedoesItAll) {
  changes_.Take(*screen_);
  // A single cell that differs from kNoText is enough to give up the tiles and redo the whole
  // image.
  screen_->graphics_text[3] = {'A', 0x07};
  EXPECT_EQ(changes_.Take(*screen_), (std::vector<Rect>{{0, 0, kGraphicsWidth, kGraphicsHeight}}));
  // While text lies over the pixels, a pixel's change too.
  Set(300, 300, 4);
  EXPECT_EQ(changes_.Take(*screen_).size(), 1u);
  EXPECT_EQ(changes_.Take(*screen_).front().width, kGraphicsWidth);
}

TEST_F(ScreenChangesTest, CutsTilesDownToTheChangedPixels) {
  changes_.Take(*screen_);
  // A horizontal line across three tiles, one row high; a lone pixel; an upright line down
  // three rows of tiles.
  for (int x = 5; x <= 20; ++x) Set(x, 10, 3);
  Set(100, 100, 9);
  for (int y = 200; y <= 225; ++y) Set(400, y, 12);
  const std::vector<Rect> parts = changes_.Take(*screen_);
  // Both ends of a line count: 20 - 5 + 1 = 16 wide and 225 - 200 + 1 = 26 high. Pieces in
  // neighbouring tiles must come joined, sideways and downwards, and since vectors compare in
  // order, the parts must also come from top to bottom.
  EXPECT_EQ(parts, (std::vector<Rect>{{5, 10, 16, 1}, {100, 100, 1, 1}, {400, 200, 1, 26}}));
}

TEST_F(ScreenChangesTest, CoversEveryChangedPixelWithPartsThatDoNotOverlap) {
  changes_.Take(*screen_);
  // The fixed seed gives the same pixels on every run, so a failure comes back in the same round.
  // The unsigned arithmetic wraps at 32 bits, and the shift drops the lowest bits, which repeat
  // after very few steps in such a generator.
  std::uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<int, int>> changed;
    for (int i = 0; i < 400; ++i) {
      const int x = static_cast<int>(next() % kGraphicsWidth);
      const int y = static_cast<int>(next() % kGraphicsHeight);
      const auto colour = static_cast<std::uint8_t>(1 + next() % 15);
      // A pixel that already has the colour is no change, so no part need cover it and it must
      // stay out of the list.
      if (screen_->pixels[static_cast<std::size_t>(y) * kGraphicsWidth + x] == colour) continue;
      Set(x, y, colour);
      changed.emplace_back(x, y);
    }
    const std::vector<Rect> parts = changes_.Take(*screen_);
    for (const auto& [x, y] : changed) {
      int covering = 0;
      // Inside adds 0 or 1 per part, so a sum of 0 is a missed change and 2 a pixel given twice.
      for (const Rect& part : parts) covering += Inside(part, x, y);
      ASSERT_EQ(covering, 1) << "pixel " << x << "," << y << " in round " << round;
    }
    std::size_t area = 0;
    for (const Rect& part : parts) area += static_cast<std::size_t>(part.width) * part.height;
    for (std::size_t a = 0; a < parts.size(); ++a) {
      for (std::size_t b = a + 1; b < parts.size(); ++b) {
        const Rect& p = parts[a];
        const Rect& q = parts[b];
        // Two parts are apart when one ends at or before the start of the other on either axis.
        // Touching is allowed: x = 0 with width 8 lies apart from x = 8.
        const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y ||
                           q.y + q.height <= p.y;
        ASSERT_TRUE(apart) << "parts " << a << " and " << b << " overlap";
      }
    }
    // One part as large as the screen would pass both checks above; this bound fails it. At most
    // 400 pixels change in a round.
    EXPECT_LT(area, static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight / 4);
    EXPECT_TRUE(changes_.Take(*screen_).empty());
  }
}

TEST(ComposePart, ComposesThePartAsTheWholeScreenComposesIt) {
  auto screen = std::make_unique<console::Screen>();
  screen->mode = console::ScreenMode::kGraphics;
  screen->graphics_text.fill(console::kNoText);
  for (std::size_t i = 0; i < screen->pixels.size(); ++i) {
    // As 7 and 16 share no factor, 16 pixels in a row hold 16 different colours (0, 7, 14, 5 and
    // so on), so a part taken a few columns off does not match.
    screen->pixels[i] = static_cast<std::uint8_t>(i * 7 % 16);
  }
  std::vector<std::uint32_t> whole(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight);
  ComposeGraphicsScreen(*screen, whole.data(), kGraphicsWidth);
  std::vector<std::uint32_t> part(whole.size(), 0);
  // The part goes to its own place in a buffer laid out like the whole screen, not to the buffer's
  // start, so one index serves both in the comparison below.
  ComposePart(*screen, {17, 33, 50, 9}, part.data(), kGraphicsWidth);
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kGraphicsWidth + x;
      // The ends are 17 + 50 = 67 and 33 + 9 = 42, both exclusive. Outside them the buffer must
      // keep the zeros it was filled with.
      const bool inside = x >= 17 && x < 67 && y >= 33 && y < 42;
      ASSERT_EQ(part[i], inside ? whole[i] : 0u) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace hosts::picture
