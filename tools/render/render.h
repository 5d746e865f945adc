// Runs the program's own demo on a memory host, without a display and without waiting.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/render/options.h"

namespace render {

struct RenderResult {
  std::uint64_t figures = 0;     // figures drawn, across batches
  bool ended_by_itself = false;  // Escape was read before figure N
};

// Runs the demo until figure `options.figures` is drawn or the run ends. With `listing`, each
// batch start and figure is printed there. The graphics screen is left as it stood at the stop.
RenderResult Render(const Options& options, std::FILE* listing);

}  // namespace render
