// Starting the console: what a host or a tool does before the demo runs.
#pragma once

#include <cstdint>

#include "console/host.h"

namespace console {

// Standard input and output, and whether each is redirected away from the console.
struct StandardStreams {
  int input_fd = 0;
  int output_fd = 1;
  bool input_redirected = false;
  bool output_redirected = false;

  // The process's own streams, each redirected when it is a regular file or a pipe.
  static StandardStreams OfProcess();
};

// Starts the console services on `host`, from the start-up state: text screen, empty queue,
// generator at its initial state. Called once by the program, and before each case by tests.
void StartConsole(Host& host, StandardStreams streams = {});

// A key typed before the program started, as if already queued.
void QueueKey(std::uint8_t character, std::uint8_t scan);

}  // namespace console
