// The PC's system timer, counted from the host's clock: 1193182 / 65536 ticks a second, about
// 18.2; the pause that waits on it, and the time of day.
#pragma once

#include <cstdint>

namespace console {

inline constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
inline constexpr std::uint64_t kTimerHertzNumerator = 1193182;
inline constexpr std::uint64_t kTimerHertzDenominator = 65536;

// The ticks counted by `time`, nanoseconds on the host's clock. Whole seconds are taken apart
// from the rest, so that no product leaves 64 bits.
constexpr std::uint64_t TimerTicksAt(std::uint64_t time) {
  const std::uint64_t scaled = time / kNanosecondsPerSecond * kTimerHertzNumerator;
  const std::uint64_t rest = time % kNanosecondsPerSecond;
  return scaled / kTimerHertzDenominator +
         (scaled % kTimerHertzDenominator * kNanosecondsPerSecond + rest * kTimerHertzNumerator) /
             (kTimerHertzDenominator * kNanosecondsPerSecond);
}

// The first nanosecond at which the timer shows `tick`.
constexpr std::uint64_t TimerTickStart(std::uint64_t tick) {
  const std::uint64_t scaled = tick * kTimerHertzDenominator;
  const std::uint64_t rest = scaled % kTimerHertzNumerator;
  return scaled / kTimerHertzNumerator * kNanosecondsPerSecond +
         (rest * kNanosecondsPerSecond + kTimerHertzNumerator - 1) / kTimerHertzNumerator;
}

// Waits `seconds`, timed in whole ticks, or until a key goes down.
void PauseSeconds(double seconds);
// The host's local time of day, in seconds to the hundredth.
float SecondsSinceMidnight();

}  // namespace console
