// The figure cycle's rate in figures a second: the render tool's run of the real demo beside
// a plain loop that draws the same figures into a byte array and does nothing else. The plain
// loop keeps the straightforward drawing, each circle pixel tested against the edges, so that
// it stays the same yardstick whatever the console's drawing becomes. Repetitions of the two
// are interleaved, so that both see the same machine; the last line gives their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/reference.h"
#include "tools/render/render.h"

namespace {

constexpr std::int64_t kFiguresPerRun = 200000;

// The plain loop: no console, no checks between steps, no host.
struct PlainLoop {
  testing_support::ReferenceGenerator generator{0};
  testing_support::ReferenceCanvas canvas;

  int Whole(float n) { return static_cast<int>(generator.NextWhole(n)); }
  void Run(std::int64_t figures) {
    Whole(20);
    int in_batch = 1751;
    for (std::int64_t figure = 0; figure < figures; ++figure) {
      if (in_batch == 1751) {
        canvas.Clear();
        in_batch = 0;
      }
      ++in_batch;
      if (Whole(2) == 1) {
        const int x = Whole(600), y = Whole(500), r = Whole(125), c = Whole(10);
        canvas.Circle(x, y, r, static_cast<std::uint8_t>(c));
      } else {
        const int x = Whole(750), y = Whole(350), w = Whole(175), h = Whole(150);
        const auto c = static_cast<std::uint8_t>(Whole(10));
        canvas.Line(x, y, x + w, y, c), canvas.Line(x + w, y, x + w, y + h, c);
        canvas.Line(x + w, y + h, x, y + h, c), canvas.Line(x, y + h, x, y, c);
      }
    }
  }
};

void CountFigures(benchmark::State& state) {
  state.counters["figures_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kFiguresPerRun), benchmark::Counter::kIsRate);
}

void PlainLoopFigures(benchmark::State& state) {
  const auto loop = std::make_unique<PlainLoop>();
  for (auto _ : state) {
    loop->generator.set_state(0);  // as seeded at midnight
    loop->Run(kFiguresPerRun);
    benchmark::DoNotOptimize(loop->canvas.pixels().data());
  }
  CountFigures(state);
}

void RenderToolFigures(benchmark::State& state) {
  render::Options options;
  options.clock = {0, 0, 0, 0};
  options.figures = kFiguresPerRun;
  for (auto _ : state) {
    const render::RenderResult result = render::Render(options, nullptr);
    benchmark::DoNotOptimize(result.ended_by_itself);
  }
  CountFigures(state);
}

BENCHMARK(PlainLoopFigures)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderToolFigures)->Unit(benchmark::kMillisecond);

// The console's report, then the median rates side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("figures_per_second");
      if (run.aggregate_name == "median" && rate != run.counters.end()) {
        median_rates_[run.run_name.function_name] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto plain = median_rates_.find("PlainLoopFigures");
    const auto tool = median_rates_.find("RenderToolFigures");
    if (plain == median_rates_.end() || tool == median_rates_.end()) return;
    std::printf(
        "median figures a second: render tool %.0f, plain loop %.0f: %.2f of the plain loop\n",
        tool->second, plain->second, tool->second / plain->second);
  }

 private:
  std::map<std::string, double> median_rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults that the command line may override.
  char repetitions[] = "--benchmark_repetitions=9";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> arguments = {argv[0], repetitions, interleave};
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
