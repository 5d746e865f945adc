// Starting the console: what a host or a tool does before the demo runs.
#pragma once

#include <cstdint>

#include "console/host.h"

namespace console {

// Starts the console services on `host`, from the start-up state: text screen, empty queue,
// generator at its initial state. Called once by the program, and before each case by tests.
void StartConsole(Host& host);

// A key typed before the program started, as if already queued.
void QueueKey(std::uint8_t character, std::uint8_t scan);

}  // namespace console
