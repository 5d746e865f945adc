// Drawing on the graphics screen: lines and circles in the foreground colour, and the observer
// that the render tool uses to list what is drawn and to make its animations.
#pragma once

#include "console/screen.h"

namespace console {

// Watches the graphics drawing: the render tool's listing and animations use it.
class DrawObserver {
 public:
  virtual ~DrawObserver() = default;
  virtual void OnClear() = 0;
  virtual void OnLine(int x1, int y1, int x2, int y2, int colour) = 0;
  virtual void OnCircle(int cx, int cy, int radius, int colour) = 0;
};

void SetForegroundColour(int colour);

// The three kinds of line, each drawn by its own call.
namespace detail {
void DrawRow(int x1, int x2, int y);
void DrawColumn(int x, int y1, int y2);
void DrawSlopedLine(int x1, int y1, int x2, int y2);
}  // namespace detail

// A line in the foreground colour. Level and upright lines, which the demo draws, are told apart
// where the line is asked for: each call goes straight to its own drawing.
inline void DrawLine(int x1, int y1, int x2, int y2) {
  if (y1 == y2) return detail::DrawRow(x1, x2, y1);
  if (x1 == x2) return detail::DrawColumn(x1, y1, y2);
  detail::DrawSlopedLine(x1, y1, x2, y2);
}

void DrawCircle(int cx, int cy, int radius, int colour);

void SetDrawObserver(DrawObserver* observer);

}  // namespace console
