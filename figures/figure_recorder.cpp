#include "figures/figure_recorder.h"

namespace figures {

std::string Describe(const Figure& figure) {
  std::string text;
  const auto add = [&text](int value) {
    text += ' ';
    text += std::to_string(value);
  };
  if (figure.kind == Figure::Kind::kCircle) {
    text = "circle";
    add(figure.x), add(figure.y), add(figure.radius);
  } else {
    text = "rectangle";
    add(figure.x), add(figure.y), add(figure.width), add(figure.height);
  }
  add(figure.colour);
  return text;
}

void FigureRecorder::OnClear() { BatchStarted(); }

void FigureRecorder::OnCircle(int cx, int cy, int radius, int colour) {
  Figure circle;
  circle.x = cx;
  circle.y = cy;
  circle.radius = radius;
  circle.colour = colour;
  Drawn(circle);
}

void FigureRecorder::OnLine(int x1, int y1, int x2, int y2, int colour) {
  switch (++sides_) {
    case 1:
      rectangle_.kind = Figure::Kind::kRectangle;
      rectangle_.x = x1;
      rectangle_.y = y1;
      rectangle_.width = x2 - x1;
      return;
    case 2:
      rectangle_.height = y2 - y1;
      return;
    case 3:
      return;
    default:
      sides_ = 0;
      rectangle_.colour = colour;
      ++rectangles_;
      Drawn(rectangle_);
  }
}

void FigureRecorder::Drawn(const Figure& figure) {
  ++figures_;
  FigureDrawn(figure);
  if (figures_ == last_) throw Stop{};
}

}  // namespace figures
