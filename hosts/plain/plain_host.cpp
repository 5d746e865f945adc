#include "hosts/plain/plain_host.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "hosts/common/system_clock.h"

namespace hosts {

bool PlainHost::WaitForInput(console::InputEvent&, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  if (deadline.kind == Kind::kNever) {
    for (;;) pause();  // nothing can arrive; a signal ends the process
  }
  if (deadline.kind == Kind::kTick) {
    const std::int64_t wait = NanosecondsUntilTick(deadline.tick);
    const timespec length{static_cast<time_t>(wait / 1000000000),
                          static_cast<long>(wait % 1000000000)};
    nanosleep(&length, nullptr);
  }
  return false;
}

std::uint32_t PlainHost::Ticks() { return SystemTicks(); }

console::TimeOfDay PlainHost::LocalTime() { return LocalTimeOfDay(); }

void PlainHost::Exit(int status) { std::exit(status); }

}  // namespace hosts
