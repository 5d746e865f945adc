// Drawing on the graphics screen: lines and circles in the foreground colour, and the observer
// that the render tool and the page use to list what is drawn.
#pragma once

#include "console/screen.h"

namespace console {

// Watches the graphics drawing: the render tool's listing and the page's figure count use it.
class DrawObserver {
 public:
  virtual ~DrawObserver() = default;
  virtual void OnClear() = 0;
  virtual void OnLine(int x1, int y1, int x2, int y2, int colour) = 0;
  virtual void OnCircle(int cx, int cy, int radius, int colour) = 0;
};

void SetForegroundColour(int colour);
void DrawLine(int x1, int y1, int x2, int y2);
void DrawCircle(int cx, int cy, int radius, int colour);

void SetDrawObserver(DrawObserver* observer);

}  // namespace console
