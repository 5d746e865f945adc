// The title a window or a page shows: the program's name, the machine's speed, and whether Pause
// has halted the run.
#pragma once

#include <cstdint>
#include <string>

#include "console/speed.h"

namespace hosts {

// "Quibel Tanvor — 1751 figures/s", or "Quibel Tanvor — full speed", and " — paused" after
// either while halted.
inline std::string TitleOf(std::uint32_t speed, bool halted) {
  return "Quibel Tanvor \u2014 " + console::SpeedName(speed) + (halted ? " \u2014 paused" : "");
}

}  // namespace hosts
