// The console as a whole, as StartConsole sets it up: the host it runs on and what that host
// offers. Private to the console.
#pragma once

#include "console/host.h"

namespace console::detail {

struct Session {
  Host* host = nullptr;
  HostAbilities abilities;
  StreamRedirection redirection;
  // The time of day the run read for its seed, once it has.
  bool clock_read = false;
  TimeOfDay clock;
};

extern Session session;

}  // namespace console::detail
