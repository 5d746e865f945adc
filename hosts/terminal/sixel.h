// Pictures as sixel: bands of six pixel rows, each colour's pixels in a band one character per
// column, runs of the same character counted. Pixels left out stay as the terminal shows them.
#pragma once

#include <string>

#include "hosts/terminal/scaled_frame.h"

namespace hosts {

// Pixel rows a sixel band holds.
inline constexpr int kSixelBand = 6;

// The terminal's pixel rows `first_row` up to `end_row` of `frame` as one sixel picture with the
// palette's 16 colour registers and a square pixel, drawn by the terminal at its cursor: every
// pixel where nothing was sent before, else only those that changed.
std::string EncodeSixel(const ScaledFrame& frame, int first_row, int end_row);

}  // namespace hosts
