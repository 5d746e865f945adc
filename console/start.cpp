#include "console/start.h"

#include <signal.h>

#include "console/keyboard_internal.h"
#include "console/screen_internal.h"
#include "console/session.h"

namespace console {

namespace detail {
Session session;
}  // namespace detail

using detail::session;

void StartConsole(Host& host, StandardStreams streams) {
  session.host = &host;
  session.abilities = host.Abilities();
  session.input_redirected = streams.input_redirected;
  session.output_redirected = streams.output_redirected;
  session.input.emplace(streams.input_fd);
  session.output_fd = streams.output_fd;
  // A reader that went away (a closed pipe or socket) must not end the run.
  signal(SIGPIPE, SIG_IGN);
  detail::ResetScreen();
  detail::ResetKeyboard();
  SetGeneratorState(kInitialRandomState);
}

StandardStreams StandardStreams::OfProcess() {
  StandardStreams streams;
  streams.input_redirected = IsRedirected(streams.input_fd);
  streams.output_redirected = IsRedirected(streams.output_fd);
  return streams;
}

}  // namespace console
