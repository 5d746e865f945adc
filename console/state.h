// The console's own state: one instance for the whole run, shared by the screen and keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/host.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/streams.h"

namespace console::detail {

struct QueuedKey {
  std::uint8_t character;
  std::uint8_t scan;
};

struct ConsoleState {
  Host* host = nullptr;
  HostAbilities abilities;
  bool input_redirected = false;
  bool output_redirected = false;
  std::optional<InputReader> input;
  // An empty pipe is asked again only after the host has been looked at.
  bool input_may_have_more = true;
  int output_fd = 1;

  Screen screen;
  int foreground = kWhite;
  DrawObserver* observer = nullptr;

  std::array<QueuedKey, kKeyQueueSize> queue{};
  int queue_first = 0;
  int queue_length = 0;
  bool break_pending = false;
  bool pause_pending = false;
  bool quit_pending = false;

  std::uint32_t random_state = kInitialRandomState;
};

extern ConsoleState state;
extern int draws_since_service;

// Each drawing operation brings the next look at the host nearer.
inline void CountDraw() {
  if (++draws_since_service >= kDrawsPerService) [[unlikely]]
    service_due = true;
}

// Text at the cursor with CR and LF obeyed, or on standard output when there is no screen.
void Print(std::string_view text);
// Whether text goes to standard output rather than onto the screen.
bool PrintsToOutput();
void ResetScreen();

}  // namespace console::detail
