// The PC's system timer read from the browser's clock, performance.now() in milliseconds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/host.h"

namespace hosts::web {

inline constexpr double kTicksPerMillisecond =
    double{console::kTimerHertzNumerator} / console::kTimerHertzDenominator / 1000.0;

// The timer's count at `milliseconds`; it wraps at 2^32 as a 32-bit counter does.
inline std::uint32_t TicksAt(double milliseconds) {
  return static_cast<std::uint32_t>(
      std::fmod(std::floor(milliseconds * kTicksPerMillisecond), 4294967296.0));
}

// Milliseconds from `now` until the timer reaches `tick`; 0 when it already has.
inline double MillisecondsUntilTick(std::uint32_t tick, double now) {
  const auto ahead = static_cast<std::int32_t>(tick - TicksAt(now));
  if (ahead <= 0) return 0;
  const double target = std::floor(now * kTicksPerMillisecond) + ahead;
  return std::max(0.0, target / kTicksPerMillisecond - now);
}

}  // namespace hosts::web
