#include "console/timer.h"

#include <algorithm>
#include <cmath>

#include "console/keyboard_internal.h"
#include "console/screen.h"
#include "console/start_internal.h"
#include "console/timer_internal.h"

namespace console {

using detail::session;

namespace {

constexpr double kTicksPerSecond = 18.2;

}  // namespace

std::uint32_t detail::TicksIn(double seconds) {
  return static_cast<std::uint32_t>(std::lround(std::max(0.0, kTicksPerSecond * seconds)));
}

std::uint64_t detail::TicksFromNow(std::uint32_t ticks) {
  return TimerTickStart(TimerTicksAt(session.host->Now()) + ticks);
}

void PauseSeconds(double seconds) {
  const std::uint64_t until = detail::TicksFromNow(detail::TicksIn(seconds));
  // What was drawn so far stays in view while the pause waits.
  session.host->Show(CurrentScreen());
  InputEvent event;
  // Keys that went down before the pause (typed ahead, say) are queued and do not shorten it;
  // what the next check acts on, such as a quit, still ends it at once.
  while (session.host->WaitForInput(event, Deadline::Now())) {
    if (detail::Receive(event) && event.kind != InputKind::kKeyDown) return;
    detail::KeepAskedPicture();
  }
  while (session.host->Now() < until) {
    if (!session.host->WaitForInput(event, Deadline::At(until))) continue;
    if (detail::Receive(event)) return;
    detail::KeepAskedPicture();
  }
}

float SecondsSinceMidnight() {
  const TimeOfDay now = session.host->LocalTime();
  session.clock_read = true;
  session.clock = now;
  const int hundredths = ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
  // Below 2^24, so exact as a float; the division then rounds once.
  return static_cast<float>(hundredths) / 100.0f;
}

}  // namespace console
