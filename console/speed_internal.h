// The pacing of the drawing. Private to the console.
#pragma once

#include "console/keyboard_internal.h"

namespace console::detail {

// The start-up state: full speed, nothing drawn, nothing measured.
void ResetSpeed();

// At each look at the host: counts what was drawn since the last one and, paced, sleeps when
// the drawing is ahead of the speed. Sets how much may be drawn before the next look.
void PaceDrawing();

// Ctrl+F11 and Ctrl+F12. From full speed, halving starts from the rate measured over about the
// last second of drawing; doubling past the fastest speed gives full speed.
void HalveSpeed();
void DoubleSpeed();

}  // namespace console::detail
