/*
 * Serves a process without a screen: the only input it can report is a quit signal, and waiting
 * otherwise just lets the deadline pass.
 */
#include "hosts/plain/plain_host.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>

namespace hosts {

std::unique_ptr<console::Host> PlainHost::TryOpen(const StandardStreams& streams,
                                                  const std::string& earlier_failures,
                                                  std::string&) {
  // Standard error is no screen's: why the others did not open is said there at once.
  if (!earlier_failures.empty()) WriteAll(STDERR_FILENO, earlier_failures + "\n");
  return std::make_unique<PlainHost>(streams);
}

// Only the quit signals can arrive.
bool PlainHost::WaitForInput(console::InputEvent& event, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  for (;;) {
    int timeout_ms = 0;
    if (deadline.kind == Kind::kNever) timeout_ms = -1;
    // Worked out anew on each pass, since poll can return before the time is up, as when a signal
    // interrupts it.
    if (deadline.kind == Kind::kAt) timeout_ms = CeilMilliseconds(NanosecondsUntil(deadline.time));
    pollfd quit{QuitSignalDescriptor(), POLLIN, 0};
    const int ready = poll(&quit, 1, timeout_ms);
    if (ready > 0 && QuitSignalArrived()) {
      event = {console::InputKind::kQuit, 0, 0};
      return true;
    }
    // The deadlines are checked only after the poll, so a quit already pending is reported even
    // when the time has run out.
    if (deadline.kind == Kind::kNow) return false;
    if (deadline.kind == Kind::kAt && NanosecondsUntil(deadline.time) == 0) return false;
  }
}

void PlainHost::Exit(int status) { std::exit(status); }

}  // namespace hosts
