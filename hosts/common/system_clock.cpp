#include "hosts/common/system_clock.h"

#include <sys/time.h>
#include <time.h>

#include <algorithm>

namespace hosts {

namespace {

constexpr std::uint64_t kTimerHertzNumerator = console::kTimerHertzNumerator;
constexpr std::uint64_t kTimerHertzDenominator = console::kTimerHertzDenominator;
constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;

unsigned __int128 Now() { return static_cast<unsigned __int128>(MonotonicNanoseconds()); }

}  // namespace

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * static_cast<std::int64_t>(kNanosecondsPerSecond) +
         now.tv_nsec;
}

std::uint32_t SystemTicks() {
  return static_cast<std::uint32_t>(Now() * kTimerHertzNumerator /
                                    (kTimerHertzDenominator * kNanosecondsPerSecond));
}

std::int64_t NanosecondsUntilTick(std::uint32_t tick) {
  const std::int32_t ahead = static_cast<std::int32_t>(tick - SystemTicks());
  if (ahead <= 0) return 0;
  // The tick's start, rounded up, less the time already gone into the current tick.
  const unsigned __int128 now = Now();
  const unsigned __int128 period_scaled = kTimerHertzDenominator * kNanosecondsPerSecond;
  const unsigned __int128 current = now * kTimerHertzNumerator / period_scaled;
  const unsigned __int128 target = current + static_cast<unsigned>(ahead);
  const unsigned __int128 target_ns =
      (target * period_scaled + kTimerHertzNumerator - 1) / kTimerHertzNumerator;
  return target_ns > now ? static_cast<std::int64_t>(target_ns - now) : 0;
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
