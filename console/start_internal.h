// The console as a whole, as StartConsole sets it up: the host it runs on and what that host
// offers. Private to the console.
#pragma once

#include "console/host.h"

namespace console::detail {

struct Session {
  Host* host = nullptr;
  HostAbilities abilities;
  StreamRedirection redirection;
};

extern Session session;

}  // namespace console::detail
