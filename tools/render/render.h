// Runs the program's own demo on a memory host, without a display and without waiting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/render/options.h"

namespace render {

struct RenderResult {
  bool ended_by_itself = false;  // Escape was read before figure N
  std::string listing_failure;   // why the listing could not be written; empty when it was
};

// Told of each figure as it is drawn, with the count across batches including it.
class RunWatcher {
 public:
  virtual ~RunWatcher() = default;
  virtual void Drawn(std::uint64_t figures) = 0;
};

// Runs the demo until figure `options.figures` is drawn or the run ends. With `listing`, each
// batch start and figure is printed there, and the run stops at once when that fails (a full
// disk, a reader gone). The graphics screen is left as it stood at the stop.
RenderResult Render(const Options& options, std::FILE* listing, RunWatcher* watcher = nullptr);

}  // namespace render
