#include "hosts/common/system_clock.h"

#include <sys/time.h>
#include <time.h>

#include <algorithm>

#include "console/timer.h"

namespace hosts {

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) *
             static_cast<std::int64_t>(console::kNanosecondsPerSecond) +
         now.tv_nsec;
}

std::int64_t NanosecondsUntil(std::uint64_t time) {
  const auto now = static_cast<std::uint64_t>(MonotonicNanoseconds());
  return time > now ? static_cast<std::int64_t>(time - now) : 0;
}

console::TimeOfDay LocalTimeOfDay() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
          static_cast<int>(now.tv_usec / 10000)};
}

}  // namespace hosts
