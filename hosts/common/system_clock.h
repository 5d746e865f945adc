// The real timer and clock, for the hosts that run on the machine itself: the one place that
// reads the monotonic clock and the time of day.
#pragma once

#include <cstdint>

#include "console/host.h"

namespace hosts {

// Nanoseconds of the monotonic clock, from some fixed start.
std::int64_t MonotonicNanoseconds();

// Ticks of the 1193182/65536 Hz system timer, counted from the monotonic clock.
std::uint32_t SystemTicks();

// Nanoseconds until the timer reaches `tick` (0 when it already has).
std::int64_t NanosecondsUntilTick(std::uint32_t tick);

console::TimeOfDay LocalTimeOfDay();

}  // namespace hosts
