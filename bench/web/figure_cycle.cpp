// The figure cycle alone in WebAssembly: the demo as the render tool runs it, on a host whose
// clock jumps instead of waiting, with no page around it and nothing prepared for waits, to the
// figure asked for (10 million when not given); prints the milliseconds it took. That is what
// the page could reach at most, beside the render tool's time for as many figures. Loaded by a
// page in a browser, the count in Module.arguments, as page_bench.mjs does.
#include <emscripten.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/host.h"
#include "console/speed.h"
#include "console/start.h"
#include "demo/demo.h"

namespace {

// Shows nothing, reads no key, and lets the clock run on to each time waited for: the memory
// host's ways, without its exceptions, which this build has none of.
class JumpingHost : public console::Host {
 public:
  console::HostAbilities Abilities() const override { return {true, true}; }
  void Show(const console::Screen&) override {}
  bool WaitForInput(console::InputEvent&, console::Deadline deadline) override {
    if (deadline.kind == console::Deadline::Kind::kAt) now_ = std::max(now_, deadline.time);
    // No key ever comes: a wait without end would be the run's end.
    if (deadline.kind == console::Deadline::Kind::kNever) Exit(1);
    return false;
  }
  std::uint64_t Now() override { return now_; }
  console::TimeOfDay LocalTime() override { return {12, 0, 0, 50}; }
  console::StreamRedirection Redirection() const override { return {}; }
  void WriteOutput(std::string_view) override {}
  int NextInputByte() override { return console::kInputEnded; }
  [[noreturn]] void Exit(int status) override { std::exit(status); }

 private:
  std::uint64_t now_ = 0;
};

std::uint64_t figures = 10000000;
double start = 0;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) figures = std::strtoull(argv[1], nullptr, 10);
  static JumpingHost host;
  console::StartConsole(host);
  console::StopAfterFigure(figures, [] {
    std::printf("%" PRIu64 " figures in %.1f ms\n", figures, emscripten_get_now() - start);
    std::exit(0);
  });
  start = emscripten_get_now();
  demo::RunDemo();
}
