#include "console/drawing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/drawing_internal.h"
#include "console/endings_internal.h"
#include "console/keyboard_internal.h"
#include "console/screen_internal.h"

namespace console {

using detail::current_screen;

namespace {

// An upright line, its rows already cut to the screen's. Four whole words, so that holding one
// back copies it in two.
struct Column {
  int x = 0;
  int top = 0;
  int bottom = -1;
  int colour = 0;
};

struct DrawingState {
  int foreground = kWhite;
  DrawObserver* observer = nullptr;
  // A rectangle's upright sides go down the rows together, two stores a row: the first is held
  // back until its partner comes, or until anything else could meet its pixels or look at them.
  bool holding = false;
  Column held;
  // The rows of the last upright line, when it was off the screen to the side: the next one
  // over the same rows is its rectangle's other side, which has no partner to wait for.
  Column off_screen;
};

DrawingState state;

inline void Plot(int x, int y, std::uint8_t colour) {
  if (static_cast<unsigned>(x) < kGraphicsWidth && static_cast<unsigned>(y) < kGraphicsHeight) {
    current_screen.pixels[y * kGraphicsWidth + x] = colour;
  }
}

// Both columns over the same rows, one pass down them, two stores a row. Counted by rows, so
// that no pointer is formed past the last row.
void StoreColumns(const Column& column, int other_x) {
  std::uint8_t* pixel = current_screen.pixels.data() + column.top * kGraphicsWidth + column.x;
  const std::ptrdiff_t apart = other_x - column.x;
  const auto colour = static_cast<std::uint8_t>(column.colour);
  for (int rows_after = column.bottom - column.top;; --rows_after, pixel += kGraphicsWidth) {
    pixel[0] = colour;
    pixel[apart] = colour;
    if (rows_after == 0) return;
  }
}

// One column alone, one store a row.
void StoreColumn(const Column& column) {
  std::uint8_t* pixel = current_screen.pixels.data() + column.top * kGraphicsWidth + column.x;
  const auto colour = static_cast<std::uint8_t>(column.colour);
  for (int rows_after = column.bottom - column.top;; --rows_after, pixel += kGraphicsWidth) {
    pixel[0] = colour;
    if (rows_after == 0) return;
  }
}

void StoreHeldColumn() {
  state.holding = false;
  StoreColumn(state.held);
}

// Holds the column back, or draws it with the one held when that covers the same rows in the
// same colour. Anything held is drawn first otherwise: columns never meet rows of another
// colour in a different order than they were drawn.
void HoldOrDrawColumn(Column column) {
  if (state.holding) {
    const Column& held = state.held;
    if (held.top == column.top && held.bottom == column.bottom && held.colour == column.colour) {
      state.holding = false;
      return StoreColumns(held, column.x);
    }
    StoreHeldColumn();
  }
  // A watcher is told of each line once it is on the screen.
  if (state.observer != nullptr) [[unlikely]] {
    return StoreColumn(column);
  }
  state.held = column;
  state.holding = true;
}

// Told once the line is on the screen, so that a watcher may stop the run right there; then
// counted.
inline void LineDrawn(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (state.observer != nullptr) [[unlikely]] {
    state.observer->OnLine(x1, y1, x2, y2, colour);
  }
  detail::CountDrawing<detail::kQuartersPerLine>();
}

void DrawSlopedLineOfColour(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2) return;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x1 += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y1 += step_y;
    }
  }
}

// A circle by the midpoint rule, one step at a time from x = 0, y = radius: each step's pixels
// are (+-x, +-y) and (+-y, +-x) from the centre, and the step with x >= y is the last. Along
// the steps x grows by one and y never grows.
struct MidpointSteps {
  int x = 0;
  int y;
  int d;

  constexpr explicit MidpointSteps(int radius) : y(radius), d(1 - radius) {}
  constexpr bool AtLast() const { return x >= y; }
  constexpr void Advance() {
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
};

// Any radius, each pixel tested against the screen's edges.
void DrawCircleTestingEachPixel(int cx, int cy, int radius, std::uint8_t colour) {
  for (MidpointSteps step(radius);; step.Advance()) {
    const int x = step.x, y = step.y;
    Plot(cx + x, cy + y, colour);
    Plot(cx - x, cy + y, colour);
    Plot(cx + x, cy - y, colour);
    Plot(cx - x, cy - y, colour);
    Plot(cx + y, cy + x, colour);
    Plot(cx - y, cy + x, colour);
    Plot(cx + y, cy - x, colour);
    Plot(cx - y, cy - x, colour);
    if (step.AtLast()) return;
  }
}

// The steps of every radius up to kTabledRadius, worked out while compiling: the y of each
// step (its x is its index) and, for each level from -1 to the radius, how many steps have
// their y above it. As y never grows, those are the leading steps.
constexpr int kTabledRadius = 127;  // every y and step count fits in a byte

constexpr int StepCount(int radius) {
  int count = 1;
  for (MidpointSteps step(radius); !step.AtLast(); step.Advance()) ++count;
  return count;
}

constexpr int TabledStepCount() {
  int count = 0;
  for (int radius = 1; radius <= kTabledRadius; ++radius) count += StepCount(radius);
  return count;
}

constexpr int TabledLevelCount() {
  int count = 0;
  for (int radius = 1; radius <= kTabledRadius; ++radius) count += radius + 2;
  return count;
}

struct CircleTable {
  std::array<std::uint16_t, kTabledRadius + 2> first_step{};
  std::array<std::uint16_t, kTabledRadius + 1> first_level{};
  std::array<std::uint8_t, TabledStepCount()> step_y{};
  std::array<std::uint8_t, TabledLevelCount()> steps_above{};
};

constexpr CircleTable MakeCircleTable() {
  CircleTable table;
  int step = 0;
  int level_entry = 0;
  for (int radius = 1; radius <= kTabledRadius; ++radius) {
    table.first_step[radius] = static_cast<std::uint16_t>(step);
    table.first_level[radius] = static_cast<std::uint16_t>(level_entry);
    for (MidpointSteps steps(radius);; steps.Advance()) {
      table.step_y[step++] = static_cast<std::uint8_t>(steps.y);
      if (steps.AtLast()) break;
    }
    // Down from the radius, each level has the steps above the one before and maybe more.
    const int first = table.first_step[radius];
    int above = 0;
    for (int level = radius; level >= -1; --level) {
      while (first + above < step && table.step_y[first + above] > level) ++above;
      table.steps_above[level_entry + level + 1] = static_cast<std::uint8_t>(above);
    }
    level_entry += radius + 2;
  }
  table.first_step[kTabledRadius + 1] = static_cast<std::uint16_t>(step);
  return table;
}

constexpr CircleTable kCircleTable = MakeCircleTable();

// One radius's part of the table.
struct TabledCircle {
  int radius;
  int steps;
  const std::uint8_t* step_y;
  const std::uint8_t* steps_above;  // from level -1

  explicit TabledCircle(int r)
      : radius(r),
        steps(kCircleTable.first_step[r + 1] - kCircleTable.first_step[r]),
        step_y(kCircleTable.step_y.data() + kCircleTable.first_step[r]),
        steps_above(kCircleTable.steps_above.data() + kCircleTable.first_level[r]) {}

  // How many steps come before the first whose y is at most `level`.
  int StepsAbove(std::int64_t level) const {
    return steps_above[std::clamp<std::int64_t>(level, -1, radius) + 1];
  }
};

// A circle wholly on the screen: each step's eight pixels one after the other, no tests.
void DrawTabledCircleInside(int cx, int cy, const TabledCircle& circle, std::uint8_t colour) {
  std::uint8_t* const centre = current_screen.pixels.data() + cy * kGraphicsWidth + cx;
  for (std::ptrdiff_t x = 0; x < circle.steps; ++x) {
    const std::ptrdiff_t y = circle.step_y[x];
    // The rows y below and above the centre, and the rows x below and above it.
    std::uint8_t* const row_below_y = centre + y * kGraphicsWidth;
    std::uint8_t* const row_above_y = centre - y * kGraphicsWidth;
    std::uint8_t* const row_below_x = centre + x * kGraphicsWidth;
    std::uint8_t* const row_above_x = centre - x * kGraphicsWidth;
    row_below_y[x] = colour;
    row_below_y[-x] = colour;
    row_above_y[x] = colour;
    row_above_y[-x] = colour;
    row_below_x[y] = colour;
    row_below_x[-y] = colour;
    row_above_x[y] = colour;
    row_above_x[-y] = colour;
  }
}

// The offsets v from a centre coordinate c, moving by `sign`, with 0 <= c + sign * v < length.
struct OffsetRange {
  std::int64_t low, high;
};

template <int kStride>
constexpr OffsetRange OnScreen(int cx, int cy) {
  // A stride of one byte moves along a row, one of a row's width down a column.
  constexpr bool kAlongRow = kStride == 1 || kStride == -1;
  const std::int64_t centre = kAlongRow ? cx : cy;
  constexpr std::int64_t kLength = kAlongRow ? kGraphicsWidth : kGraphicsHeight;
  if constexpr (kStride > 0) {
    return {-centre, kLength - 1 - centre};
  } else {
    return {centre - (kLength - 1), centre};
  }
}

// The steps [first, last) of an eighth of a circle whose pixels are on the screen.
struct StepRun {
  int first, last;
  bool operator==(const StepRun&) const = default;
};

// Step (x, y) of an eighth is the pixel kPerX * x + kPerY * y bytes from the centre. Along the
// steps x grows and y never grows, so the steps on the screen are one unbroken run.
template <int kPerX, int kPerY>
StepRun OnScreenRun(int cx, int cy, const TabledCircle& circle) {
  const OffsetRange x_range = OnScreen<kPerX>(cx, cy);
  const OffsetRange y_range = OnScreen<kPerY>(cx, cy);
  // The steps with y above the range come first, those with y below it last.
  return {std::max(static_cast<int>(std::clamp<std::int64_t>(x_range.low, 0, circle.steps)),
                   circle.StepsAbove(y_range.high)),
          std::min(static_cast<int>(std::clamp<std::int64_t>(x_range.high + 1, 0, circle.steps)),
                   circle.StepsAbove(y_range.low - 1))};
}

// The pixels of a run of steps of the eighth (kPerX, kPerY) and, as asked, of its mirror images
// in the centre's column or row, which then have the same run.
template <int kPerX, int kPerY, bool kAndMirroredX, bool kAndMirroredY>
void StoreRun(int cx, int cy, const TabledCircle& circle, StepRun run, std::uint8_t colour) {
  std::uint8_t* pixels = current_screen.pixels.data();
  const std::ptrdiff_t centre = std::ptrdiff_t{cy} * kGraphicsWidth + cx;
#pragma GCC unroll 4
  for (std::ptrdiff_t x = run.first; x < run.last; ++x) {
    const std::ptrdiff_t y = circle.step_y[x];
    pixels[centre + kPerX * x + kPerY * y] = colour;
    if constexpr (kAndMirroredX) pixels[centre - kPerX * x + kPerY * y] = colour;
    if constexpr (kAndMirroredY) pixels[centre + kPerX * x - kPerY * y] = colour;
    if constexpr (kAndMirroredX && kAndMirroredY) pixels[centre - kPerX * x - kPerY * y] = colour;
  }
}

// The four eighths (+-kPerX, +-kPerY) of a circle over an edge, each cut to its run on the
// screen. Those with the same run share a loop, so that their stores go out together.
template <int kPerX, int kPerY>
void DrawFourEighths(int cx, int cy, const TabledCircle& circle, std::uint8_t colour) {
  const StepRun run = OnScreenRun<kPerX, kPerY>(cx, cy, circle);
  const StepRun mirrored_x = OnScreenRun<-kPerX, kPerY>(cx, cy, circle);
  const StepRun mirrored_y = OnScreenRun<kPerX, -kPerY>(cx, cy, circle);
  const StepRun mirrored_both = OnScreenRun<-kPerX, -kPerY>(cx, cy, circle);
  if (run == mirrored_x && run == mirrored_y && run == mirrored_both) {
    StoreRun<kPerX, kPerY, true, true>(cx, cy, circle, run, colour);
  } else if (run == mirrored_y && mirrored_x == mirrored_both) {
    StoreRun<kPerX, kPerY, false, true>(cx, cy, circle, run, colour);
    StoreRun<-kPerX, kPerY, false, true>(cx, cy, circle, mirrored_x, colour);
  } else if (run == mirrored_x && mirrored_y == mirrored_both) {
    StoreRun<kPerX, kPerY, true, false>(cx, cy, circle, run, colour);
    StoreRun<kPerX, -kPerY, true, false>(cx, cy, circle, mirrored_y, colour);
  } else {
    StoreRun<kPerX, kPerY, false, false>(cx, cy, circle, run, colour);
    StoreRun<-kPerX, kPerY, false, false>(cx, cy, circle, mirrored_x, colour);
    StoreRun<kPerX, -kPerY, false, false>(cx, cy, circle, mirrored_y, colour);
    StoreRun<-kPerX, -kPerY, false, false>(cx, cy, circle, mirrored_both, colour);
  }
}

// The eighths near the top and bottom step x along a row; those at the sides, down a column.
void DrawTabledCircleOverEdges(int cx, int cy, const TabledCircle& circle, std::uint8_t colour) {
  DrawFourEighths<1, kGraphicsWidth>(cx, cy, circle, colour);
  DrawFourEighths<kGraphicsWidth, 1>(cx, cy, circle, colour);
}

}  // namespace

void detail::ResetDrawing() { state = DrawingState{}; }

void detail::FinishDrawing() {
  if (state.holding) StoreHeldColumn();
}

void detail::DropHeldDrawing() { state.holding = false; }

void detail::ResetForeground() { state.foreground = kWhite; }

void detail::TellCleared() {
  if (state.observer != nullptr) [[unlikely]] {
    state.observer->OnClear();
  }
}

void SetForegroundColour(int colour) {
  if (colour < 0 || colour >= static_cast<int>(kPalette.size())) {
    detail::IllegalFunctionCall("SetForegroundColour");
  }
  state.foreground = colour;
}

namespace {

// A level line's part on the screen.
struct Run {
  int left, right;
  bool on_screen;
};

Run RowOnScreen(int x1, int x2, int y) {
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kGraphicsWidth - 1);
  return {left, right, static_cast<unsigned>(y) < kGraphicsHeight && left <= right};
}

// An upright line's rows cut to the screen's: none, top below bottom, when it passes above or
// below it.
Column ColumnRowsOnScreen(int x, int y1, int y2, std::uint8_t colour) {
  return {x, std::max(std::min(y1, y2), 0), std::min(std::max(y1, y2), kGraphicsHeight - 1),
          colour};
}

bool IsOnScreen(const Column& column) {
  return static_cast<unsigned>(column.x) < kGraphicsWidth && column.top <= column.bottom;
}

void StoreRow(int y, Run run, std::uint8_t colour) {
  std::memset(current_screen.pixels.data() + y * kGraphicsWidth + run.left, colour,
              run.right - run.left + 1);
}

// The general paths for rows and columns: what is held is drawn or joined, the line drawn, a
// watcher told, the line counted.
[[gnu::noinline]] void DrawRowInTurn(int x1, int x2, int y, Run run, std::uint8_t colour) {
  if (run.on_screen) {
    // A held column may cross the row in either order only in the row's own colour.
    if (state.holding && state.held.colour != colour) StoreHeldColumn();
    StoreRow(y, run, colour);
  }
  LineDrawn(x1, y, x2, y, colour);
}

[[gnu::noinline]] void DrawColumnInTurn(int x, int y1, int y2, Column column) {
  if (IsOnScreen(column)) HoldOrDrawColumn(column);
  LineDrawn(x, y1, x, y2, static_cast<std::uint8_t>(column.colour));
}

// Whether a line needs nothing beyond its own pixels and its count: no watcher to tell, and no
// look at the host planned right after it.
bool LineIsPlain() {
  return state.observer == nullptr && detail::quarters_until_service > detail::kQuartersPerLine;
}

}  // namespace

// The plain cases first, calling nothing else, as the demo's rectangles take them.
void detail::DrawRow(int x1, int x2, int y) {
  const auto colour = static_cast<std::uint8_t>(state.foreground);
  const Run run = RowOnScreen(x1, x2, y);
  if (!LineIsPlain() || (run.on_screen && state.holding && state.held.colour != colour))
      [[unlikely]] {
    return DrawRowInTurn(x1, x2, y, run, colour);
  }
  quarters_until_service -= kQuartersPerLine;
  if (run.on_screen) StoreRow(y, run, colour);
}

void detail::DrawColumn(int x, int y1, int y2) {
  const Column column = ColumnRowsOnScreen(x, y1, y2, static_cast<std::uint8_t>(state.foreground));
  if (LineIsPlain()) [[likely]] {
    const Column& held = state.held;
    if (!IsOnScreen(column)) {
      quarters_until_service -= kQuartersPerLine;
      state.off_screen = column;
      return;
    }
    if (!state.holding) {
      quarters_until_service -= kQuartersPerLine;
      if (state.off_screen.top == column.top && state.off_screen.bottom == column.bottom) {
        return StoreColumn(column);
      }
      state.held = column;
      state.holding = true;
      return;
    }
    if (held.top == column.top && held.bottom == column.bottom && held.colour == column.colour) {
      quarters_until_service -= kQuartersPerLine;
      state.holding = false;
      return StoreColumns(held, x);
    }
  }
  DrawColumnInTurn(x, y1, y2, column);
}

void detail::DrawSlopedLine(int x1, int y1, int x2, int y2) {
  const auto colour = static_cast<std::uint8_t>(state.foreground);
  FinishDrawing();
  DrawSlopedLineOfColour(x1, y1, x2, y2, colour);
  LineDrawn(x1, y1, x2, y2, colour);
}

void DrawCircle(int cx, int cy, int radius, int colour) {
  if (colour < 0 || colour >= static_cast<int>(kPalette.size()))
    detail::IllegalFunctionCall("DrawCircle");
  const auto index = static_cast<std::uint8_t>(colour);
  if (state.holding) [[unlikely]]
    StoreHeldColumn();
  // The edges are looked at once per circle: wholly on the screen, each step's pixels go
  // straight in; over an edge, each eighth of it is cut to its run on the screen. Radii beyond
  // the table, which the demo never draws, have each pixel tested.
  if (radius >= 1 && radius <= kTabledRadius) {
    const TabledCircle circle(radius);
    const bool inside = cx >= radius && cx < kGraphicsWidth - radius && cy >= radius &&
                        cy < kGraphicsHeight - radius;
    if (inside) {
      DrawTabledCircleInside(cx, cy, circle, index);
    } else {
      DrawTabledCircleOverEdges(cx, cy, circle, index);
    }
  } else {
    DrawCircleTestingEachPixel(cx, cy, radius, index);
  }
  if (state.observer != nullptr) [[unlikely]] {
    state.observer->OnCircle(cx, cy, radius, colour);
  }
  detail::CountDrawing<detail::kQuartersPerFigure>();
}

void SetDrawObserver(DrawObserver* observer) {
  detail::FinishDrawing();
  state.observer = observer;
}

}  // namespace console
