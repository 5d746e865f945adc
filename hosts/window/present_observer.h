// Watches the window's presenting, for the benchmark that measures it (bench/window). The program
// installs none, and without one the window spends nothing on it.
#pragma once

#include <chrono>

#include "console/screen.h"

namespace hosts::window {

class PresentObserver {
 public:
  using Clock = std::chrono::steady_clock;

  // A frame on the display.
  struct Frame {
    console::ScreenMode mode = console::ScreenMode::kText;
    Clock::time_point start, end;  // of its present
    // A frame handed over since the last present, rather than one shown again (after a resize).
    bool new_frame = false;
    Clock::time_point handed_at;       // when the console handed it over
    Clock::time_point news_since;      // its oldest drawing
    Clock::duration hand_over_period;  // the display's refresh period, as the console follows it
  };

  virtual ~PresentObserver() = default;
  // On the console's thread: a frame handed over, which cost the console `took`.
  virtual void HandedOver(Clock::duration took) = 0;
  // On the display thread: keys passed on to the console's queue, and each frame presented.
  virtual void KeysQueued(Clock::time_point at) = 0;
  virtual void Presented(const Frame& frame) = 0;
};

}  // namespace hosts::window
