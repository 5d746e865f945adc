// The drawing's side that the rest of the console uses. Private to the console.
#pragma once

namespace console::detail {

// The start-up state: white foreground, no observer.
void ResetDrawing();
// Draws what the drawing holds back (a rectangle's first upright side): before the screen is
// looked at.
void FinishDrawing();
// The screen is wiped: what was held back is dropped.
void DropHeldDrawing();
// Entering the graphics screen draws in white again.
void ResetForeground();
// The graphics screen was wiped: an observer is told.
void TellCleared();

}  // namespace console::detail
