// The keyboard's side that the rest of the console uses. Private to the console.
#pragma once

#include "console/host.h"
#include "console/keyboard.h"

namespace console::detail {

extern int draws_since_service;

// Each drawing operation brings the next look at the host nearer.
inline void CountDraw() {
  if (++draws_since_service >= kDrawsPerService) [[unlikely]]
    service_due = true;
}

// The start-up state: an empty queue, nothing pending.
void ResetKeyboard();
void DiscardQueuedKeys();

// Whether a key going down types something, so that it would be queued.
bool Types(const InputEvent& event);

// Waits for a key that `counts`, acting on nothing else; Ctrl+Break also ends the wait.
void AwaitKey(bool (*counts)(const InputEvent& event));

}  // namespace console::detail
