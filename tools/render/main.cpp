// quibel-tanvor-render: draws the demo's figures for a given clock reading, without a display.
#include <cstdio>
#include <span>

#include "console/screen.h"
#include "tools/render/options.h"
#include "tools/render/png_file.h"
#include "tools/render/render.h"

namespace {

constexpr int kBadArguments = 2;

int Complain(const std::string& problem) {
  std::fprintf(stderr, "quibel-tanvor-render: %s\n", problem.c_str());
  return kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
  const render::ParsedOptions parsed = render::ParseOptions(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (!parsed.error.empty()) return Complain(parsed.error);
  const render::Options& options = parsed.options;
  if (options.help) {
    std::fputs(render::kUsage.data(), stdout);
    return 0;
  }
  render::Render(options, options.list ? stdout : nullptr);
  if (options.out) {
    const std::string problem = render::WriteScreenPng(*options.out, console::CurrentScreen());
    if (!problem.empty()) return Complain(problem);
  }
  return 0;
}
