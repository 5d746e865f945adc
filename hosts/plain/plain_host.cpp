#include "hosts/plain/plain_host.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace hosts {

std::unique_ptr<console::Host> PlainHost::TryOpen(const StandardStreams& streams,
                                                  const std::string&, std::string&) {
  return std::make_unique<PlainHost>(streams);
}

bool PlainHost::WaitForInput(console::InputEvent&, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  if (deadline.kind == Kind::kNever) {
    for (;;) pause();  // nothing can arrive; a signal ends the process
  }
  if (deadline.kind == Kind::kAt) {
    const std::int64_t wait = NanosecondsUntil(deadline.time);
    const timespec length{static_cast<time_t>(wait / 1000000000),
                          static_cast<long>(wait % 1000000000)};
    nanosleep(&length, nullptr);
  }
  return false;
}

void PlainHost::Exit(int status) { std::exit(status); }

}  // namespace hosts
