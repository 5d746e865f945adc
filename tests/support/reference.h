// The random numbers and the drawing worked out the plainest way, apart from the console, as a
// yardstick for the tests and the figure cycle's benchmark: the 24-bit generator, RandomWhole's
// formula, midpoint circles with every pixel tested against the edges, and level and upright
// lines.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace testing_support {

class ReferenceGenerator {
 public:
  static constexpr std::uint32_t kInitialState = 0x050000;

  // One step of the generator: the next 24-bit state.
  static constexpr std::uint32_t Step(std::uint32_t state) {
    return (state * 16598013u + 12820163u) & 0xFFFFFFu;
  }
  // A state as the number between 0 and 1 that the generator gives for it.
  static constexpr float Unit(std::uint32_t state) {
    return static_cast<float>(state) / 16777216.0f;
  }
  // RandomWhole(n) for the number u: floor(u * n) + 1, the product in double precision.
  static double Whole(float u, float n) {
    return std::floor(static_cast<double>(u) * static_cast<double>(n)) + 1;
  }

  explicit ReferenceGenerator(std::uint32_t state = kInitialState) : state_(state) {}

  std::uint32_t state() const { return state_; }
  void set_state(std::uint32_t state) { state_ = state; }
  float Next() { return Unit(state_ = Step(state_)); }
  double NextWhole(float n) { return Whole(Next(), n); }

 private:
  std::uint32_t state_;
};

// A 640 x 480 screen of colour indexes, drawn on plainly.
class ReferenceCanvas {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  const std::array<std::uint8_t, kWidth * kHeight>& pixels() const { return pixels_; }
  void Clear() { pixels_.fill(0); }

  void Plot(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = colour;
  }

  // The midpoint rule from x = 0, y = radius, each step's eight pixels mirrored about the
  // centre, until x reaches y.
  void Circle(int cx, int cy, int radius, std::uint8_t colour) {
    int x = 0, y = radius, d = 1 - radius;
    for (;;) {
      Plot(cx + x, cy + y, colour), Plot(cx - x, cy + y, colour);
      Plot(cx + x, cy - y, colour), Plot(cx - x, cy - y, colour);
      Plot(cx + y, cy + x, colour), Plot(cx - y, cy + x, colour);
      Plot(cx + y, cy - x, colour), Plot(cx - y, cy - x, colour);
      if (x >= y) return;
      if (d >= 0) {
        d += 2 - 2 * y;
        --y;
      }
      d += 2 * x + 3;
      ++x;
    }
  }

  // Level or upright lines only: every pixel from one end to the other that is on the screen.
  void Line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    if (y1 == y2) {
      if (y1 < 0 || y1 >= kHeight) return;
      const int left = std::max(std::min(x1, x2), 0);
      const int right = std::min(std::max(x1, x2), kWidth - 1);
      if (left <= right) std::memset(&pixels_[y1 * kWidth + left], colour, right - left + 1);
    } else {
      if (x1 < 0 || x1 >= kWidth) return;
      const int top = std::max(std::min(y1, y2), 0);
      const int bottom = std::min(std::max(y1, y2), kHeight - 1);
      for (int y = top; y <= bottom; ++y) pixels_[y * kWidth + x1] = colour;
    }
  }

 private:
  // In the object itself, so that the stores into it are seen not to move it.
  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
};

}  // namespace testing_support
