// The figure cycle's rate: the render tool's run of the real demo beside a plain loop that
// draws the same figures into a byte array with the same algorithms and nothing else.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/render/render.h"

namespace {

constexpr std::int64_t kFiguresPerRun = 200000;

// The plain loop: no console, no checks between steps, no host.
struct PlainLoop {
  std::array<std::uint8_t, 640 * 480> pixels{};
  std::uint32_t state = 0;

  float Random() {
    state = (state * 16598013u + 12820163u) & 0xFFFFFF;
    return static_cast<float>(state) / 16777216.0f;
  }
  int Whole(float n) { return static_cast<int>(std::floor(static_cast<double>(Random()) * n)) + 1; }
  void Plot(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < 640 && y >= 0 && y < 480) pixels[y * 640 + x] = colour;
  }
  void Across(int x1, int x2, int y, std::uint8_t colour) {
    if (y < 0 || y >= 480) return;
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), 639);
    if (left <= right) std::memset(&pixels[y * 640 + left], colour, right - left + 1);
  }
  void Down(int x, int y1, int y2, std::uint8_t colour) {
    if (x < 0 || x >= 640) return;
    const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), 479);
    for (int y = top; y <= bottom; ++y) pixels[y * 640 + x] = colour;
  }
  void Circle(int cx, int cy, int r, std::uint8_t colour) {
    int x = 0, y = r, d = 1 - r;
    for (;;) {
      Plot(cx + x, cy + y, colour), Plot(cx - x, cy + y, colour);
      Plot(cx + x, cy - y, colour), Plot(cx - x, cy - y, colour);
      Plot(cx + y, cy + x, colour), Plot(cx - y, cy + x, colour);
      Plot(cx + y, cy - x, colour), Plot(cx - y, cy - x, colour);
      if (x >= y) return;
      if (d >= 0) d += 2 - 2 * y--;
      d += 2 * x++ + 3;
    }
  }
  void Run(std::int64_t figures) {
    Whole(20);
    int in_batch = 1751;
    for (std::int64_t figure = 0; figure < figures; ++figure) {
      if (in_batch == 1751) {
        pixels.fill(0);
        in_batch = 0;
      }
      ++in_batch;
      if (Whole(2) == 1) {
        const int x = Whole(600), y = Whole(500), r = Whole(125), c = Whole(10);
        Circle(x, y, r, static_cast<std::uint8_t>(c));
      } else {
        const int x = Whole(750), y = Whole(350), w = Whole(175), h = Whole(150);
        const auto c = static_cast<std::uint8_t>(Whole(10));
        Across(x, x + w, y, c), Down(x + w, y, y + h, c);
        Across(x + w, x, y + h, c), Down(x, y + h, y, c);
      }
    }
  }
};

void PlainLoopFigures(benchmark::State& state) {
  PlainLoop loop;
  for (auto _ : state) {
    loop.state = 0;  // as seeded at midnight
    loop.Run(kFiguresPerRun);
    benchmark::DoNotOptimize(loop.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kFiguresPerRun);
}

void RenderToolFigures(benchmark::State& state) {
  render::Options options;
  options.clock = {0, 0, 0, 0};
  options.figures = kFiguresPerRun;
  for (auto _ : state) {
    const render::RenderResult result = render::Render(options, nullptr);
    benchmark::DoNotOptimize(result.figures);
  }
  state.SetItemsProcessed(state.iterations() * kFiguresPerRun);
}

// Alternated, so that both see the same machine.
BENCHMARK(PlainLoopFigures)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(RenderToolFigures)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
