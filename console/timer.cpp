#include "console/timer.h"

#include <algorithm>
#include <cmath>

#include "console/keyboard.h"
#include "console/session.h"
#include "console/timer_internal.h"

namespace console {

namespace {

constexpr double kTicksPerSecond = 18.2;

}  // namespace

std::uint32_t detail::TicksIn(double seconds) {
  return static_cast<std::uint32_t>(std::lround(std::max(0.0, kTicksPerSecond * seconds)));
}

std::uint64_t detail::TicksFromNow(std::uint32_t ticks) {
  return TimerTickStart(TimerTicksAt(session.host->Now()) + ticks);
}

float SecondsSinceMidnight() {
  const TimeOfDay now = detail::session.host->LocalTime();
  const int hundredths = ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
  // Below 2^24, so exact as a float; the division then rounds once.
  return static_cast<float>(hundredths) / 100.0f;
}

}  // namespace console
