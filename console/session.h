// The console as a whole: the host it runs on and what that host offers. Private to the console.
#pragma once

#include <optional>

#include "console/host.h"
#include "console/streams.h"

namespace console::detail {

struct Session {
  Host* host = nullptr;
  HostAbilities abilities;
  bool input_redirected = false;
  bool output_redirected = false;
  std::optional<InputReader> input;
  int output_fd = 1;
};

extern Session session;

}  // namespace console::detail
