// The title a window or a page shows: the program's name and the machine's speed.
#pragma once

#include <cstdint>
#include <string>

#include "console/speed.h"

namespace hosts {

// "Quibel Tanvor — 1751 figures/s", or "Quibel Tanvor — full speed".
inline std::string TitleNamingSpeed(std::uint32_t speed) {
  return "Quibel Tanvor \u2014 " + console::SpeedName(speed);
}

}  // namespace hosts
