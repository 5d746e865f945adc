#include "hosts/picture/indexed_resize.h"

#include <algorithm>

namespace hosts::picture {

int WholeFactorToFit(int source_width, int source_height, int width, int height,
                     int max_reduction) {
  if (source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0) return 0;
  const int enlargement = std::min(width / source_width, height / source_height);
  if (enlargement >= 1) return enlargement;
  for (int reduction = 2; reduction <= max_reduction; ++reduction) {
    if (ResizedLength(source_width, -reduction) <= width &&
        ResizedLength(source_height, -reduction) <= height) {
      return -reduction;
    }
  }
  return 0;
}

int ResizedLength(int source, int factor) {
  if (factor >= 1) return source * factor;
  // A last, partial block is a pixel of its own.
  return (source + -factor - 1) / -factor;
}

void ResizeIndexed(const IndexedPicture& source, int factor, IndexedPicture& out) {
  out.width = ResizedLength(source.width, factor);
  out.height = ResizedLength(source.height, factor);
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  if (factor >= 1) {
    for (int y = 0; y < source.height; ++y) {
      const std::uint8_t* from = source.pixels.data() + static_cast<std::size_t>(y) * source.width;
      std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(y) * factor * out.width;
      for (int x = 0; x < source.width; ++x) std::fill_n(row + x * factor, factor, from[x]);
      for (int copy = 1; copy < factor; ++copy) {
        std::copy_n(row, out.width, row + static_cast<std::size_t>(copy) * out.width);
      }
    }
    return;
  }
  const int block = -factor;
  for (int y = 0; y < source.height; ++y) {
    const std::uint8_t* from = source.pixels.data() + static_cast<std::size_t>(y) * source.width;
    std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(y / block) * out.width;
    // Block by block, without a division for each pixel.
    for (int x = 0, column = 0; x < source.width; x += block, ++column) {
      std::uint8_t& pixel = row[column];
      for (int i = x; i < std::min(x + block, source.width) && pixel == 0; ++i) pixel = from[i];
    }
  }
}

}  // namespace hosts::picture
