#include "hosts/picture/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "hosts/picture/frame.h"

namespace hosts::picture {

namespace {

// The drawing, in units of a 256 x 256 square: filled tiles with round corners, then outlines
// centred on their paths, each in a colour of the palette, painted in order.
constexpr double kUnits = 256;

enum class Kind { kTile, kRectangle, kCircle };

struct Shape {
  Kind kind;
  double x, y;           // top left corner; a circle's centre
  double width, height;  // a circle's radius as its width
  double corner_or_stroke;
  int colour;
};

constexpr std::array<Shape, 5> kShapes = {{
    {Kind::kTile, 8, 8, 240, 240, 44, 8},    // dark grey rim, seen on a dark panel
    {Kind::kTile, 20, 20, 216, 216, 32, 0},  // the black screen
    {Kind::kRectangle, 48, 48, 128, 96, 32, 14},
    {Kind::kCircle, 156, 156, 52, 0, 32, 11},
    {Kind::kCircle, 68, 188, 26, 0, 22, 12},
}};

// Signed distance from (px, py) to the edge of `shape`'s painted area, negative inside.
double Distance(const Shape& shape, double px, double py) {
  if (shape.kind == Kind::kCircle) {
    const double from_centre = std::hypot(px - shape.x, py - shape.y);
    return std::abs(from_centre - shape.width) - shape.corner_or_stroke / 2;
  }
  const double centre_x = shape.x + shape.width / 2, centre_y = shape.y + shape.height / 2;
  // Distance to a box of half sides (half_x, half_y) around the centre, its corners rounded by
  // `corner`.
  const auto box = [&](double half_x, double half_y, double corner) {
    const double qx = std::abs(px - centre_x) - (half_x - corner);
    const double qy = std::abs(py - centre_y) - (half_y - corner);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           corner;
  };
  if (shape.kind == Kind::kTile) {
    return box(shape.width / 2, shape.height / 2, shape.corner_or_stroke);
  }
  // An outline's stroke is centred on the path, with square corners as SVG's mitred joins.
  const double half_stroke = shape.corner_or_stroke / 2;
  return std::max(box(shape.width / 2 + half_stroke, shape.height / 2 + half_stroke, 0),
                  -box(shape.width / 2 - half_stroke, shape.height / 2 - half_stroke, 0));
}

double Channel(std::uint32_t argb, int shift) { return (argb >> shift & 0xFF) / 255.0; }

}  // namespace

std::vector<std::uint32_t> DrawIcon(int size) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0);
  const double units_per_pixel = kUnits / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double ux = (x + 0.5) * units_per_pixel, uy = (y + 0.5) * units_per_pixel;
      double alpha = 0, red = 0, green = 0, blue = 0;  // premultiplied while painting
      for (const Shape& shape : kShapes) {
        // The part of the pixel the shape covers, from its distance to the edge in pixels.
        const double cover = std::clamp(0.5 - Distance(shape, ux, uy) / units_per_pixel, 0.0, 1.0);
        if (cover == 0) continue;
        const std::uint32_t colour = kPaletteArgb[shape.colour];
        red = Channel(colour, 16) * cover + red * (1 - cover);
        green = Channel(colour, 8) * cover + green * (1 - cover);
        blue = Channel(colour, 0) * cover + blue * (1 - cover);
        alpha = cover + alpha * (1 - cover);
      }
      if (alpha == 0) continue;
      const auto level = [alpha](double premultiplied) {
        return static_cast<std::uint32_t>(std::lround(std::min(1.0, premultiplied / alpha) * 255));
      };
      pixels[static_cast<std::size_t>(y) * size + x] =
          static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24 | level(red) << 16 |
          level(green) << 8 | level(blue);
    }
  }
  return pixels;
}

std::string IconSvg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  char line[200];
  for (const Shape& shape : kShapes) {
    const unsigned colour = kPaletteArgb[shape.colour] & 0xFFFFFF;
    switch (shape.kind) {
      case Kind::kTile:
        std::snprintf(line, sizeof line,
                      "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" "
                      "fill=\"#%06x\"/>\n",
                      shape.x, shape.y, shape.width, shape.height, shape.corner_or_stroke, colour);
        break;
      case Kind::kRectangle:
        std::snprintf(line, sizeof line,
                      "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" "
                      "stroke=\"#%06x\" stroke-width=\"%g\"/>\n",
                      shape.x, shape.y, shape.width, shape.height, colour, shape.corner_or_stroke);
        break;
      case Kind::kCircle:
        std::snprintf(line, sizeof line,
                      "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"none\" stroke=\"#%06x\" "
                      "stroke-width=\"%g\"/>\n",
                      shape.x, shape.y, shape.width, colour, shape.corner_or_stroke);
        break;
    }
    svg += line;
  }
  return svg + "</svg>\n";
}

}  // namespace hosts::picture
