// The demo's figures rebuilt from the console's drawing calls, for the render tool's listing, the
// tests and the benchmarks: each figure listed, counted, and the run stopped after a given one.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "console/drawing.h"

namespace figures {

struct Figure {
  enum class Kind : std::uint8_t { kCircle, kRectangle };
  Kind kind = Kind::kCircle;
  int x = 0;  // a circle's centre, a rectangle's first corner
  int y = 0;
  int radius = 0;  // circles only
  int width = 0;   // rectangles only, from the first corner to the opposite one
  int height = 0;
  int colour = 0;
};

// "circle X Y R C" or "rectangle X Y W H C", as the render tool lists a figure.
std::string Describe(const Figure& figure);

// A circle is one drawing call; a rectangle is its four sides, the first giving its corner and
// width, the second its height. A figure is counted once its last call has drawn it.
class FigureRecorder : public console::DrawObserver {
 public:
  static constexpr std::uint64_t kNoLast = std::numeric_limits<std::uint64_t>::max();

  // Thrown right after figure `last` is drawn and told, so that the run stops there.
  struct Stop {};

  explicit FigureRecorder(std::uint64_t last = kNoLast) : last_(last) {}

  std::uint64_t figures() const { return figures_; }
  std::uint64_t rectangles() const { return rectangles_; }
  std::uint64_t last() const { return last_; }
  // Sides drawn of the rectangle being drawn: 0 between figures.
  int sides_drawn() const { return sides_; }

  void OnClear() final;
  void OnCircle(int cx, int cy, int radius, int colour) final;
  void OnLine(int x1, int y1, int x2, int y2, int colour) final;

 protected:
  // Told at each batch's clear, and after each figure with the counts already including it.
  virtual void BatchStarted() {}
  virtual void FigureDrawn(const Figure&) {}

 private:
  void Drawn(const Figure& figure);

  std::uint64_t last_;
  std::uint64_t figures_ = 0;
  std::uint64_t rectangles_ = 0;
  int sides_ = 0;
  Figure rectangle_;
};

}  // namespace figures
