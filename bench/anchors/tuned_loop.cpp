// The yardstick for the figure cycle without a display: the demo's figures for a clock reading,
// drawn by a loop tuned for this one job and nothing else. No console, no checks between steps,
// no watcher, no host. The screen lies inside a guard band wide enough for every circle the demo
// can draw, so that no circle's pixel is tested against an edge; a rectangle is cut to the screen
// once, and its upright sides go down together, two stores a row. Writes the same image as the
// render tool for the same arguments.
//
//   quibel-tanvor-tuned-loop --clock HH:MM:SS.CC --figures N [--out FILE.png]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "hosts/common/clock_reading.h"
#include "tools/render/png_file.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The circles' farthest reaches: centred in 1..600 x 1..500 with radii up to 125. Rectangles
// start on the screen, at 1..750 x 1..350, and only their right and bottom sides leave it.
constexpr int kLeftBand = 128;
constexpr int kTopBand = 128;
constexpr int kRightBand = 128;
constexpr int kBottomBand = 625 - (kHeight - 1) + 3;
constexpr int kStride = kLeftBand + kWidth + kRightBand;
constexpr int kRows = kTopBand + kHeight + kBottomBand;

struct Canvas {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(std::size_t{kStride} * kRows);
  std::uint8_t* origin = memory.data() + std::ptrdiff_t{kTopBand} * kStride + kLeftBand;

  // Only the screen itself: what the bands hold is never looked at.
  void Clear() {
    for (int y = 0; y < kHeight; ++y) std::memset(origin + y * kStride, 0, kWidth);
  }

  void Circle(int cx, int cy, int radius, std::uint8_t colour) {
    std::uint8_t* const centre = origin + cy * kStride + cx;
    int x = 0, y = radius, d = 1 - radius;
    for (;;) {
      std::uint8_t* const below_y = centre + y * kStride;
      std::uint8_t* const above_y = centre - y * kStride;
      std::uint8_t* const below_x = centre + x * kStride;
      std::uint8_t* const above_x = centre - x * kStride;
      below_y[x] = below_y[-x] = above_y[x] = above_y[-x] = colour;
      below_x[y] = below_x[-y] = above_x[y] = above_x[-y] = colour;
      if (x >= y) return;
      if (d >= 0) d += 2 - 2 * y--;
      d += 2 * x++ + 3;
    }
  }

  void Rectangle(int left, int top, int right, int bottom, std::uint8_t colour) {
    if (left >= kWidth) return;
    const int last_column = std::min(right, kWidth - 1);
    const int last_row = std::min(bottom, kHeight - 1);
    std::uint8_t* row = origin + top * kStride;
    std::memset(row + left, colour, last_column - left + 1);
    if (bottom < kHeight)
      std::memset(origin + bottom * kStride + left, colour, last_column - left + 1);
    if (right < kWidth) {
      for (int y = top; y <= last_row; ++y, row += kStride) row[left] = row[right] = colour;
    } else {
      for (int y = top; y <= last_row; ++y, row += kStride) row[left] = colour;
    }
  }

  // On the heap, being large.
  std::unique_ptr<console::Screen> Screen() const {
    auto screen = std::make_unique<console::Screen>();
    screen->mode = console::ScreenMode::kGraphics;
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(screen->pixels.data() + y * kWidth, origin + y * kStride, kWidth);
    }
    return screen;
  }
};

// The generator as the demo uses it: each whole number in 1..n from a 24-bit state.
struct Generator {
  std::uint32_t state = 0x050000;

  void Seed(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    state = (state & 0xFF) | static_cast<std::uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF)
                                 << 8;
  }
  int Whole(std::uint32_t n) {
    state = (state * 16598013u + 12820163u) & 0xFFFFFF;
    return static_cast<int>((std::uint64_t{state} * n) >> 24) + 1;
  }
};

void Run(const console::TimeOfDay& clock, std::uint64_t figures, Canvas& canvas) {
  Generator random;
  const int hundredths =
      ((clock.hour * 60 + clock.minute) * 60 + clock.second) * 100 + clock.hundredths;
  random.Seed(static_cast<double>(static_cast<float>(hundredths) / 100.0f));
  random.Whole(20);
  constexpr int kBatch = 1751;
  for (std::uint64_t drawn = 0; drawn < figures;) {
    canvas.Clear();
    for (int in_batch = 0; in_batch < kBatch && drawn < figures; ++in_batch, ++drawn) {
      if (random.Whole(2) == 1) {
        const int x = random.Whole(600), y = random.Whole(500), r = random.Whole(125);
        canvas.Circle(x, y, r, static_cast<std::uint8_t>(random.Whole(10)));
      } else {
        const int x = random.Whole(750), y = random.Whole(350), w = random.Whole(175);
        const int h = random.Whole(150);
        canvas.Rectangle(x, y, x + w, y + h, static_cast<std::uint8_t>(random.Whole(10)));
      }
    }
  }
}

[[noreturn]] void Usage() {
  std::fputs("usage: quibel-tanvor-tuned-loop --clock HH:MM:SS.CC --figures N [--out FILE.png]\n",
             stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<console::TimeOfDay> clock;
  std::uint64_t figures = 0;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--clock") {
      clock = hosts::ParseClockReading(argv[i + 1]);
    } else if (option == "--figures") {
      figures = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--out") {
      out = argv[i + 1];
    } else {
      Usage();
    }
  }
  if (argc % 2 == 0 || !clock || figures == 0) Usage();
  auto canvas = std::make_unique<Canvas>();
  Run(*clock, figures, *canvas);
  if (!out.empty()) {
    const std::string failed = render::WriteScreenPng(out, *canvas->Screen());
    if (!failed.empty()) {
      std::fprintf(stderr, "quibel-tanvor-tuned-loop: %s\n", failed.c_str());
      return 1;
    }
  }
  return 0;
}
