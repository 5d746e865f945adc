// The browser's clock, performance.now() in milliseconds, as the console's clock in nanoseconds.
#pragma once

#include <cstdint>

namespace hosts::web {

inline constexpr double kNanosecondsPerMillisecond = 1e6;

inline std::uint64_t NanosecondsAt(double milliseconds) {
  return milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds * kNanosecondsPerMillisecond)
                          : 0;
}

// Milliseconds from `now` (nanoseconds) until `time`; 0 when it has come.
inline double MillisecondsUntil(std::uint64_t time, std::uint64_t now) {
  return time > now ? static_cast<double>(time - now) / kNanosecondsPerMillisecond : 0;
}

}  // namespace hosts::web
