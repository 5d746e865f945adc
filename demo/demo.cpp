#include "demo/demo.h"

#include <cmath>

#include "console/drawing.h"
#include "console/endings.h"
#include "console/generator.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/timer.h"

namespace demo {

using namespace console;

float figure_count;
std::int16_t figure_kind;
std::int16_t x;
std::int16_t y;
std::int16_t radius;
float width;
float height;
std::int16_t colour;

namespace {

// Random bounds and the batch limit, all single precision.
constexpr float kDiscardedBound = 20;
constexpr float kKindBound = 2;
constexpr float kCircleXBound = 600;
constexpr float kCircleYBound = 500;
constexpr float kRadiusBound = 125;
constexpr float kColourBound = 10;
constexpr float kRectangleXBound = 750;
constexpr float kRectangleYBound = 350;
constexpr float kWidthBound = 175;
constexpr float kHeightBound = 150;
constexpr float kBatchLimit = 1750.0f;

constexpr double kTitlePauseSeconds = 2;

// RandomWhole's bounds worked out in integers: whole numbers up to this.
constexpr float kLargestWholeBound = 65535;

// Every value here is a whole number well inside 16 bits, so the conversion is exact.
std::int16_t Whole(float value) { return static_cast<std::int16_t>(value); }

}  // namespace

float RandomWhole(float n) {
  // NextRandom's u is the generator's state over 2^24, so for a whole n the product u * n is
  // the state times n over 2^24 with nothing lost, and its floor is that product shifted down
  // 24 bits: the same number, found in integers from the state itself. Every bound the demo
  // draws with is such an n; below 2^16 the result is a 16-bit whole number, which also goes
  // back to an integer for nothing.
  if (n >= 1 && n <= kLargestWholeBound && static_cast<float>(static_cast<std::uint16_t>(n)) == n) {
    const std::uint64_t state = NextRandomState();
    const auto bound = static_cast<std::uint64_t>(n);
    return static_cast<float>(static_cast<std::uint16_t>((state * bound >> kRandomBits) + 1));
  }
  const float u = NextRandom();
  return static_cast<float>(std::floor(static_cast<double>(u) * static_cast<double>(n)) + 1);
}

void DrawCircleFigure() {
  CheckBreakKeys();
  x = Whole(RandomWhole(kCircleXBound));
  CheckBreakKeys();
  y = Whole(RandomWhole(kCircleYBound));
  CheckBreakKeys();
  radius = Whole(RandomWhole(kRadiusBound));
  CheckBreakKeys();
  colour = Whole(RandomWhole(kColourBound));
  CheckBreakKeys();
  DrawCircle(x, y, radius, colour);
}

void DrawRectangleFigure() {
  CheckBreakKeys();
  x = Whole(RandomWhole(kRectangleXBound));
  CheckBreakKeys();
  y = Whole(RandomWhole(kRectangleYBound));
  CheckBreakKeys();
  width = RandomWhole(kWidthBound);
  CheckBreakKeys();
  height = RandomWhole(kHeightBound);
  CheckBreakKeys();
  colour = Whole(RandomWhole(kColourBound));
  CheckBreakKeys();
  SetForegroundColour(colour);
  const int right = Whole(x + width);
  const int bottom = Whole(y + height);
  CheckBreakKeys();
  DrawLine(x, y, right, y);
  CheckBreakKeys();
  DrawLine(right, y, right, bottom);
  CheckBreakKeys();
  DrawLine(right, bottom, x, bottom);
  CheckBreakKeys();
  DrawLine(x, bottom, x, y);
}

// A batch's figures, until the count passes the limit. A function of its own, called once a
// batch: an engine that compiles a function anew once it is hot (WebAssembly's, in a browser)
// runs the new code only from its next call, and the run itself never returns.
namespace {
[[gnu::noinline]] void DrawBatch() {
  do {
    CheckBreakKeys();
    figure_kind = Whole(RandomWhole(kKindBound));
    CheckBreakKeys();
    figure_count = figure_count + 1.0f;
    CheckBreakKeys();
    if (figure_kind == kCircle) {
      DrawCircleFigure();
    } else {
      DrawRectangleFigure();
      if (PollKey() == std::string_view(&kEscape, 1)) EndProgram();
    }
    CheckBreakKeys();
  } while (!(figure_count > kBatchLimit));
}
}  // namespace

void RunDemo() {
  CheckBreakKeys();
  ClearScreen();
  CheckBreakKeys();
  SetCursor(8, 26);
  PrintLine(kTitleLine);
  CheckBreakKeys();
  SetCursor(10, 34);
  PrintLine(kCreditLine);
  CheckBreakKeys();
  SetCursor(11, 37);
  PrintLine(kYearLine);
  CheckBreakKeys();
  PauseSeconds(kTitlePauseSeconds);
  CheckBreakKeys();
  EnterGraphicsScreen();
  CheckBreakKeys();
  SeedRandom(static_cast<double>(SecondsSinceMidnight()));
  CheckBreakKeys();
  RandomWhole(kDiscardedBound);
  for (;;) {
    CheckBreakKeys();
    ClearScreen();
    figure_count = 0.0f;
    DrawBatch();
  }
}

}  // namespace demo
