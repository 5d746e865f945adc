// The demo's own run, on a memory host, up to a given figure: the screen a test compares with.
#pragma once

#include <cstdint>
#include <memory>

#include "console/host.h"
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/memory/memory_host.h"

namespace testing_support {

// The screen after `count` (at least 1) figures of the run whose clock read `clock`, on the heap:
// a screen is too large for a stack frame.
inline std::unique_ptr<console::Screen> ScreenAfter(console::TimeOfDay clock, std::uint64_t count) {
  hosts::MemoryHost host;
  host.SetTimeOfDay(clock);
  console::StartConsole(host);
  figures::FigureRecorder recorder(count);
  console::SetDrawObserver(&recorder);
  try {
    demo::RunDemo();
  } catch (const figures::FigureRecorder::Stop&) {
  }
  console::SetDrawObserver(nullptr);
  return std::make_unique<console::Screen>(console::CurrentScreen());
}

}  // namespace testing_support
