// Pictures as sixel: bands of six pixel rows, each colour's pixels in a band one character per
// column, runs of the same character counted.
#pragma once

#include <string>

#include "hosts/picture/frame.h"

namespace hosts {

// Pixel rows a sixel band holds.
inline constexpr int kSixelBand = 6;

// Rows `first_row` up to `end_row` of `picture` as one sixel picture with the palette's 16
// colour registers, every pixel painted, its size declared with a square pixel: drawn by the
// terminal at its cursor.
std::string EncodeSixel(const picture::IndexedPicture& picture, int first_row, int end_row);

}  // namespace hosts
