// A frame of the picture as a terminal is sent it: the screen's colour indexes, each pixel shown
// as a square of the terminal's pixels, and what the terminal shows already, so that only the
// pixels that changed need be sent.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "hosts/picture/frame.h"

namespace hosts {

struct ScaledFrame {
  const picture::IndexedPicture& now;
  // What was sent last, of the same size; none where every pixel is sent.
  const picture::IndexedPicture* before = nullptr;
  int scale = 1;  // the terminal's pixels to each of the picture's, each way

  int Width() const { return now.width * scale; }
  int Height() const { return now.height * scale; }
  const std::uint8_t* Row(int y) const {
    return now.pixels.data() + static_cast<std::size_t>(y) * now.width;
  }
  const std::uint8_t* RowBefore(int y) const {
    return before->pixels.data() + static_cast<std::size_t>(y) * now.width;
  }
};

// A rectangle of the picture `now` (not scaled), ends excluded; empty where nothing changed.
struct PictureBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return top >= bottom; }
};

// How many of the first `count` bytes at `a` and `b` are the same, eight at a time. Each of a
// picture's runs is measured this way: a run is bytes the same as the byte before each.
inline int SameBytes(const void* a, const void* b, int count) {
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  int same = 0;
  for (; same + 8 <= count; same += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, left + same, 8);
    std::memcpy(&y, right + same, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        return same + std::countr_zero(x ^ y) / 8;
      }
      break;
    }
  }
  while (same < count && left[same] == right[same]) ++same;
  return same;
}

// The smallest box holding every pixel that changed: the whole picture where none was sent.
PictureBox ChangedBox(const ScaledFrame& frame);

}  // namespace hosts
