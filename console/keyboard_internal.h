// The keyboard's side that the rest of the console uses. Private to the console.
#pragma once

#include "console/host.h"
#include "console/keyboard.h"

namespace console::detail {

// Drawing is counted in quarter figures: a circle is a whole figure, a line one side of a
// rectangle. Figures end on whole counts, so a look planned for one comes right after it.
inline constexpr int kQuartersPerFigure = 4;
inline constexpr int kQuartersPerLine = 1;
extern int quarters_until_service;

// Each figure drawn brings the next look at the host nearer. Counted once the figure's part is
// drawn and told, so that a stop planned for it (console/speed.h) comes right after it.
// The drawing planned since the last look is done: the next check looks at the host, and a run
// asked to stop here stops.
void PlannedDrawingDone();
template <int kQuarters>
inline void CountDrawing() {
  if ((quarters_until_service -= kQuarters) <= 0) [[unlikely]]
    PlannedDrawingDone();
}

// The start-up state: an empty queue, nothing pending.
void ResetKeyboard();
void DiscardQueuedKeys();

// Takes one event into the console's state. Returns true when a key went down.
bool Receive(const InputEvent& event);

// Whether a key going down types something, so that it would be queued.
bool Types(const InputEvent& event);

// Keeps the picture the user asked for, if one is asked for: at once where nothing is being
// drawn (the pauses, the prompt), and otherwise at the end of the figure being drawn.
void KeepAskedPicture();

// Waits for a key that `counts`, acting on nothing else; Ctrl+Break also ends the wait.
void AwaitKey(bool (*counts)(const InputEvent& event));

// Waits until the host's clock reaches `time`, taking input as it arrives; ends early, giving
// false, when something has arrived that the next check must act on.
bool SleepUntil(std::uint64_t time);

}  // namespace console::detail
