#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/drawing.h"
#include "tests/support/console_fixture.h"
#include "tests/support/reference.h"

namespace {

using namespace console;
using testing_support::ConsoleTest;

using PixelSet = std::set<std::pair<int, int>>;

class GraphicsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    EnterGraphicsScreen();
  }

  PixelSet Lit() {
    PixelSet lit;
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) {
        if (Pixel(x, y) != 0) lit.insert({x, y});
      }
    }
    return lit;
  }
};

TEST_F(GraphicsTest, EnteringGivesABlackScreenAndWhiteForeground) {
  DrawLine(0, 0, 0, 0);
  EXPECT_EQ(Pixel(0, 0), kWhite);
  EXPECT_EQ(screen().mode, ScreenMode::kGraphics);
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  PixelSet expected;
};

TEST_F(GraphicsTest, LinesCoverBothEndsAndAreCutAtTheEdges) {
  const LineCase cases[] = {
      {"horizontal, either way", 12, 3, 9, 3, {{9, 3}, {10, 3}, {11, 3}, {12, 3}}},
      {"vertical, upwards", 4, 7, 4, 5, {{4, 5}, {4, 6}, {4, 7}}},
      {"single point", 5, 5, 5, 5, {{5, 5}}},
      {"past the right edge", 637, 10, 700, 10, {{637, 10}, {638, 10}, {639, 10}}},
      {"past the bottom edge", 20, 477, 20, 600, {{20, 477}, {20, 478}, {20, 479}}},
      {"wholly right of the screen", 640, 0, 640, 479, {}},
      {"wholly below the screen", 0, 480, 639, 480, {}},
      {"left of the screen", -5, 2, -1, 2, {}},
      {"from above into the screen", 3, -4, 3, 1, {{3, 0}, {3, 1}}},
      {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"diagonal off the corner", 637, 477, 642, 482, {{637, 477}, {638, 478}, {639, 479}}},
  };
  for (const LineCase& line : cases) {
    ClearScreen();
    DrawLine(line.x1, line.y1, line.x2, line.y2);
    EXPECT_EQ(Lit(), line.expected) << line.name;
  }
}

TEST_F(GraphicsTest, ALineInTheForegroundColourReplacesThePixels) {
  SetForegroundColour(4);
  DrawLine(0, 0, 9, 0);
  SetForegroundColour(9);
  DrawLine(5, 0, 5, 3);
  EXPECT_EQ(Pixel(4, 0), 4);
  EXPECT_EQ(Pixel(5, 0), 9);
  EXPECT_EQ(Pixel(5, 3), 9);
}

TEST_F(GraphicsTest, RadiusOneIsTheFourPixelsBesideTheCentre) {
  DrawCircle(100, 100, 1, 3);
  EXPECT_EQ(Lit(), (PixelSet{{99, 100}, {101, 100}, {100, 99}, {100, 101}}));
  EXPECT_EQ(Pixel(100, 101), 3);
}

TEST_F(GraphicsTest, ACircleIsSymmetricAndKeepsToItsRadius) {
  DrawCircle(300, 200, 37, 5);
  const PixelSet lit = Lit();
  ASSERT_FALSE(lit.empty());
  for (const auto& [x, y] : lit) {
    const int dx = x - 300, dy = y - 200;
    EXPECT_TRUE(lit.count({300 - dx, 200 + dy}) && lit.count({300 + dy, 200 + dx}))
        << x << "," << y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(distance, 37, 0.75) << x << "," << y;
  }
  EXPECT_TRUE(lit.count({337, 200}) && lit.count({300, 163}));
}

TEST_F(GraphicsTest, CirclesOverTheEdgeLoseExactlyThePixelsOffTheScreen) {
  struct Case {
    int cx, cy, radius;
  };
  const Case cases[] = {{630, 240, 40}, {320, 470, 60}, {5, 5, 30}, {600, 500, 125}, {620, 490, 8}};
  for (const Case& circle : cases) {
    // The same circle drawn where it fits, moved onto the edge and cut to the screen.
    ClearScreen();
    DrawCircle(320, 240, circle.radius, 7);
    PixelSet expected;
    for (const auto& [x, y] : Lit()) {
      const int moved_x = x - 320 + circle.cx, moved_y = y - 240 + circle.cy;
      if (moved_x >= 0 && moved_x < kGraphicsWidth && moved_y >= 0 && moved_y < kGraphicsHeight) {
        expected.insert({moved_x, moved_y});
      }
    }
    ClearScreen();
    DrawCircle(circle.cx, circle.cy, circle.radius, 7);
    EXPECT_EQ(Lit(), expected) << circle.cx << "," << circle.cy << " r" << circle.radius;
  }
}

TEST_F(GraphicsTest, CirclesReachingTheLastColumnOrRowStayOnTheScreen) {
  struct Case {
    const char* name;
    int cx, cy, radius;
    int rightmost, lowest;  // the lit pixels' extremes
  };
  const Case cases[] = {
      {"to column 639", 639 - 50, 240, 50, 639, 290},
      {"to row 479", 320, 479 - 50, 50, 370, 479},
      {"to the last pixel's row and column", 639 - 125, 479 - 125, 125, 639, 479},
      {"one past column 639", 640 - 50, 240, 50, 639, 290},
      {"one past row 479", 320, 480 - 50, 50, 370, 479},
  };
  for (const Case& circle : cases) {
    ClearScreen();
    DrawCircle(circle.cx, circle.cy, circle.radius, 7);
    const PixelSet lit = Lit();
    int rightmost = -1, lowest = -1;
    for (const auto& [x, y] : lit) {
      rightmost = std::max(rightmost, x);
      lowest = std::max(lowest, y);
      // A pixel past the last column would show at the start of the next row.
      EXPECT_LE(x, circle.cx + circle.radius) << circle.name << " at " << x << "," << y;
      EXPECT_GE(x, circle.cx - circle.radius) << circle.name << " at " << x << "," << y;
    }
    EXPECT_EQ(rightmost, circle.rightmost) << circle.name;
    EXPECT_EQ(lowest, circle.lowest) << circle.name;
    // Past the last row lies the text printed on the graphics screen: untouched.
    for (const TextCell& cell : screen().graphics_text) {
      ASSERT_EQ(cell.character, kNoText.character) << circle.name;
      ASSERT_EQ(cell.attribute, kNoText.attribute) << circle.name;
    }
  }
}

// Draws each figure on the screen and in a plain drawing, compares the two pixel for pixel,
// checks the text grids on both sides of the pixels in memory are untouched, and draws the
// figure again in black on both to start the next one from a black screen.
class DrawingComparison {
 public:
  explicit DrawingComparison(const Screen& screen)
      : text_(screen.text), graphics_text_(screen.graphics_text) {}

  template <typename DrawBoth>
  void Check(const std::string& figure, DrawBoth draw_both) {
    draw_both(kColour);
    const Screen& screen = CurrentScreen();
    const bool same =
        std::equal(plain_->pixels().begin(), plain_->pixels().end(), screen.pixels.begin());
    EXPECT_TRUE(same) << figure << ": " << FirstDifference();
    // The text grids lie just before and just after the pixels.
    EXPECT_TRUE(std::memcmp(&screen.text, &text_, sizeof text_) == 0 &&
                std::memcmp(&screen.graphics_text, &graphics_text_, sizeof graphics_text_) == 0)
        << figure << " wrote outside the pixels";
    draw_both(0);
  }

  testing_support::ReferenceCanvas& plain() { return *plain_; }

 private:
  static constexpr std::uint8_t kColour = 13;

  // The screen is asked for afresh: until then the drawing may hold back a line's pixels.
  std::string FirstDifference() const {
    const Screen& screen = CurrentScreen();
    for (int i = 0; i < kGraphicsWidth * kGraphicsHeight; ++i) {
      if (plain_->pixels()[i] != screen.pixels[i]) {
        return "first at " + std::to_string(i % kGraphicsWidth) + "," +
               std::to_string(i / kGraphicsWidth) + ": " + std::to_string(screen.pixels[i]) +
               " instead of " + std::to_string(plain_->pixels()[i]);
      }
    }
    return "none";
  }

  // On the heap, being large.
  std::unique_ptr<testing_support::ReferenceCanvas> plain_ =
      std::make_unique<testing_support::ReferenceCanvas>();
  const decltype(Screen::text) text_;
  const decltype(Screen::graphics_text) graphics_text_;
};

// Positions of a centre or an end around one edge of a screen `length` pixels long.
std::vector<int> AroundTheEdges(int length, int radius) {
  const int last = length - 1;
  std::vector<int> at;
  for (const int edge : {0, last}) {
    for (const int offset :
         {-radius - 1, -radius, -radius + 1, -1, 0, 1, radius - 1, radius, radius + 1}) {
      at.push_back(edge + offset);
    }
  }
  at.push_back(length / 2);
  return at;
}

struct CircleCase {
  const char* name;
  int cx, cy, radius;
};

TEST_F(GraphicsTest, CirclesAreThePlainDrawingsPixelsOnTheScreenAndNothingElse) {
  DrawingComparison comparison(screen());
  auto check = [&](const std::string& name, int cx, int cy, int radius) {
    comparison.Check(name + " (" + std::to_string(cx) + "," + std::to_string(cy) + " r" +
                         std::to_string(radius) + ")",
                     [&](std::uint8_t colour) {
                       DrawCircle(cx, cy, radius, colour);
                       comparison.plain().Circle(cx, cy, radius, colour);
                     });
  };
  const CircleCase cases[] = {
      {"radius 1 in the top left corner", 0, 0, 1},
      {"radius 1 in the bottom right corner", 639, 479, 1},
      {"radius 1 just off the right edge", 640, 240, 1},
      {"reaching column 0 and row 0 exactly", 100, 100, 100},
      {"reaching column 639 and row 479 exactly", 539, 379, 100},
      {"one past column 639", 540, 240, 100},
      {"one past row 479", 320, 380, 100},
      {"the demo's farthest circle", 600, 500, 125},
      {"centred below the screen, reaching row 479", 320, 604, 125},
      {"centred below the screen, short of it", 320, 605, 125},
      {"centred left of the screen", -60, 240, 120},
      {"over a corner", 630, 470, 50},
      {"over two edges near the origin", 5, 5, 30},
      {"over the top and the bottom", 320, 240, 300},
      {"larger than the screen", 320, 240, 400},
      {"radius 0 is its centre", 10, 10, 0},
      {"a negative radius", 50, 50, -7},
      {"a negative radius over the edge", 2, 240, -7},
  };
  for (const CircleCase& circle : cases) check(circle.name, circle.cx, circle.cy, circle.radius);
  // Every radius class the drawing may treat apart, with its centre stepped across each edge.
  for (const int radius : {1, 2, 3, 5, 8, 45, 125, 126, 127, 128, 130}) {
    for (const int cx : AroundTheEdges(kGraphicsWidth, radius)) {
      for (const int cy : AroundTheEdges(kGraphicsHeight, radius)) {
        check("around the edges", cx, cy, radius);
      }
    }
  }
}

TEST_F(GraphicsTest, LevelAndUprightLinesAreThePlainDrawingsPixelsOnTheScreen) {
  DrawingComparison comparison(screen());
  auto check = [&](int x1, int y1, int x2, int y2) {
    comparison.Check("line " + std::to_string(x1) + "," + std::to_string(y1) + " to " +
                         std::to_string(x2) + "," + std::to_string(y2),
                     [&](std::uint8_t colour) {
                       SetForegroundColour(colour);
                       DrawLine(x1, y1, x2, y2);
                       comparison.plain().Line(x1, y1, x2, y2, colour);
                     });
  };
  const int ends_x[] = {-200, -1, 0, 1, 320, 638, 639, 640, 925};
  const int ends_y[] = {-200, -1, 0, 1, 240, 478, 479, 480, 625};
  for (const int x1 : ends_x) {
    for (const int x2 : ends_x) {
      for (const int y : ends_y) check(x1, y, x2, y);
    }
  }
  for (const int y1 : ends_y) {
    for (const int y2 : ends_y) {
      for (const int x : ends_x) check(x, y1, x, y2);
    }
  }
}

// Lines drawn one after another, in the order drawn, whatever the drawing holds back and draws
// later (a rectangle's first upright side, until its second): a later line, circle or clear
// meets it as if it had been drawn at once.
TEST_F(GraphicsTest, FiguresInTurnLeaveThePlainDrawingsPixels) {
  struct Step {
    enum Kind { kLine, kRectangle, kDiagonal, kCircle, kClear } kind;
    // A line's ends; a rectangle's first and opposite corners, its sides drawn as the demo draws
    // them (along, down, back, up); a diagonal's first end and length, down and right; a
    // circle's centre and radius.
    int a, b, c, d;
    std::uint8_t colour;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a rectangle, as the demo draws it", {{Step::kRectangle, 100, 50, 180, 120, 3}}},
      {"a rectangle whose right side is off the screen",
       {{Step::kRectangle, 600, 400, 700, 500, 5}}},
      {"a rectangle whose right side is off the screen, then one of another colour across it",
       {{Step::kRectangle, 600, 100, 700, 200, 5}, {Step::kRectangle, 590, 150, 620, 180, 2}}},
      {"a rectangle wholly off to the right, then rectangles over the same rows",
       {{Step::kRectangle, 650, 100, 700, 200, 5},
        {Step::kRectangle, 300, 100, 400, 200, 6},
        {Step::kRectangle, 350, 100, 420, 200, 7}}},
      {"a rectangle over the bottom right corner, then a circle over its left side",
       {{Step::kRectangle, 600, 400, 700, 500, 5}, {Step::kCircle, 600, 440, 20, 0, 9}}},
      {"an upright, then a row of another colour across it",
       {{Step::kLine, 10, 0, 10, 100, 4}, {Step::kLine, 0, 50, 20, 50, 9}}},
      {"an upright, then a row of its colour across it, then an upright of another",
       {{Step::kLine, 10, 0, 10, 100, 4},
        {Step::kLine, 0, 100, 30, 100, 4},
        {Step::kLine, 30, 100, 30, 0, 9}}},
      {"an upright, then another colour over the same pixels",
       {{Step::kLine, 10, 0, 10, 100, 4}, {Step::kLine, 10, 100, 10, 0, 9}}},
      {"an upright, then one over other rows",
       {{Step::kLine, 10, 0, 10, 100, 4}, {Step::kLine, 20, 5, 20, 100, 4}}},
      {"an upright, then a circle of another colour over it",
       {{Step::kLine, 50, 0, 50, 200, 4}, {Step::kCircle, 50, 100, 30, 0, 9}}},
      {"an upright, then a sloped line of another colour across it",
       {{Step::kLine, 50, 0, 50, 200, 4}, {Step::kDiagonal, 0, 0, 100, 0, 9}}},
      {"an upright, then a clear and a row",
       {{Step::kLine, 50, 0, 50, 200, 4},
        {Step::kClear, 0, 0, 0, 0, 0},
        {Step::kLine, 0, 10, 100, 10, 9}}},
  };
  for (const Case& c : cases) {
    ClearScreen();
    // On the heap, being large.
    const auto canvas = std::make_unique<testing_support::ReferenceCanvas>();
    testing_support::ReferenceCanvas& plain = *canvas;
    const auto line = [&plain](int x1, int y1, int x2, int y2, std::uint8_t colour) {
      SetForegroundColour(colour);
      DrawLine(x1, y1, x2, y2);
      plain.Line(x1, y1, x2, y2, colour);
    };
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kLine:
          line(step.a, step.b, step.c, step.d, step.colour);
          break;
        case Step::kRectangle:
          line(step.a, step.b, step.c, step.b, step.colour);
          line(step.c, step.b, step.c, step.d, step.colour);
          line(step.c, step.d, step.a, step.d, step.colour);
          line(step.a, step.d, step.a, step.b, step.colour);
          break;
        case Step::kDiagonal:
          SetForegroundColour(step.colour);
          DrawLine(step.a, step.b, step.a + step.c, step.b + step.c);
          for (int i = 0; i <= step.c; ++i) plain.Plot(step.a + i, step.b + i, step.colour);
          break;
        case Step::kCircle:
          DrawCircle(step.a, step.b, step.c, step.colour);
          plain.Circle(step.a, step.b, step.c, step.colour);
          break;
        case Step::kClear:
          ClearScreen();
          plain.Clear();
          break;
      }
    }
    EXPECT_TRUE(std::equal(plain.pixels().begin(), plain.pixels().end(), screen().pixels.begin()))
        << c.name;
  }
}

TEST_F(GraphicsTest, ClearingBlanksThePixelsButKeepsTheForeground) {
  SetForegroundColour(2);
  DrawLine(0, 0, 639, 479);
  ClearScreen();
  EXPECT_TRUE(Lit().empty());
  DrawLine(1, 1, 1, 1);
  EXPECT_EQ(Pixel(1, 1), 2);
}

TEST_F(ConsoleTest, ClearingTheTextScreenBlanksItAndHidesTheCursor) {
  SetCursor(3, 4);
  PrintLine("x");
  ASSERT_TRUE(screen().cursor_visible);
  ClearScreen();
  EXPECT_FALSE(screen().cursor_visible);
  EXPECT_EQ(screen().cursor_row, 1);
  EXPECT_EQ(screen().cursor_column, 1);
  for (const TextCell& cell : screen().text) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.attribute, kTextAttribute);
  }
}

TEST_F(ConsoleTest, PrintLineWritesAtTheCursorAndMovesToTheNextRow) {
  SetCursor(8, 26);
  PrintLine("abc");
  EXPECT_EQ(TextRow(8).substr(25, 3), "abc");
  EXPECT_EQ(TextRow(8)[24], ' ');
  EXPECT_EQ(screen().cursor_row, 9);
  EXPECT_EQ(screen().cursor_column, 1);
}

TEST_F(ConsoleTest, PrintingFromTheLastTwoRowsScrollsTheRowsAboveTheLast) {
  SetCursor(1, 1);
  PrintLine("top");
  PrintLine("second");
  SetCursor(25, 1);
  PrintLine("last");  // stays on row 25: rows 1 to 24 scroll under it
  EXPECT_EQ(TextRow(1).substr(0, 6), "second");
  EXPECT_EQ(TextRow(25).substr(0, 4), "last");
  EXPECT_EQ(screen().cursor_row, 24);
  PrintLine("from 24");
  EXPECT_EQ(TextRow(1).substr(0, 6), "      ");
  EXPECT_EQ(TextRow(23).substr(0, 7), "from 24");
  EXPECT_EQ(TextRow(24), std::string(80, ' '));
  EXPECT_EQ(TextRow(25).substr(0, 4), "last");
  EXPECT_EQ(screen().cursor_row, 24);
}

struct IllegalCall {
  const char* name;
  void (*call)();
};

TEST_F(ConsoleTest, OutOfRangeArgumentsAreAnIllegalFunctionCall) {
  const IllegalCall cases[] = {
      {"row 0", [] { SetCursor(0, 1); }},
      {"row 26", [] { SetCursor(26, 1); }},
      {"column 0", [] { SetCursor(1, 0); }},
      {"column 81", [] { SetCursor(1, 81); }},
      {"colour -1", [] { SetForegroundColour(-1); }},
      {"colour 16", [] { SetForegroundColour(16); }},
  };
  for (const IllegalCall& illegal : cases) {
    Start({true, true}, {true, false});  // no prompt to wait for
    EXPECT_EQ(RunToExit(illegal.call), 0) << illegal.name;
    EXPECT_NE(TextRow(2).find("Illegal function call"), std::string::npos) << illegal.name;
  }
}

TEST_F(ConsoleTest, CornerArgumentsAreAccepted) {
  SetCursor(25, 80);
  SetCursor(1, 1);
  SetForegroundColour(0);
  SetForegroundColour(15);
  EXPECT_EQ(screen().cursor_row, 1);
}

}  // namespace
