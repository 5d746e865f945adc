// The real timer and clock, for the hosts that run on the machine itself: the one place that
// reads the monotonic clock and the time of day.
#pragma once

#include <cstdint>

#include "console/host.h"

namespace hosts {

// Nanoseconds of the monotonic clock, from some fixed start.
std::int64_t MonotonicNanoseconds();

// Nanoseconds from now until the monotonic clock reaches `time` (0 when it already has).
std::int64_t NanosecondsUntil(std::uint64_t time);

// `nanoseconds` in whole milliseconds, rounded up, for a wait that must not end early.
constexpr int CeilMilliseconds(std::int64_t nanoseconds) {
  return static_cast<int>((nanoseconds + 999'999) / 1'000'000);
}

console::TimeOfDay LocalTimeOfDay();

}  // namespace hosts
