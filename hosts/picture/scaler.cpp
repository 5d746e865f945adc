#include "hosts/picture/scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hosts::picture {

std::vector<Tap> LinearTaps(int source, int scale, int picture) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(picture, 0)));
  const long long enlarged = static_cast<long long>(source) * scale;
  for (int i = 0; i < picture; ++i) {
    // Where the centre of output pixel i falls, counted from the first enlarged pixel's centre:
    // u = (i + 1/2) * enlarged / picture - 1/2, in 256ths rounded to nearest. Exact integers:
    // 2 * picture * u first.
    const long long scaled = (2LL * i + 1) * enlarged - picture;
    if (scaled < 0) continue;  // before the first pixel's centre: the first pixel alone
    const long long position = (scaled * kWholeWeight + picture) / (2LL * picture);
    const long long left = std::min(position / kWholeWeight, enlarged - 1);
    const long long right = std::min(left + 1, enlarged - 1);
    Tap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = static_cast<int>(left / scale);
    tap.second = static_cast<int>(right / scale);
    tap.weight = tap.first == tap.second ? 0 : static_cast<std::uint32_t>(position % kWholeWeight);
    if (tap.weight == 0) tap.second = tap.first;
  }
  return taps;
}

std::vector<Tap> NearestTaps(int source, int picture) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(picture, 0)));
  for (int i = 0; i < picture; ++i) {
    const long long under = (2LL * i + 1) * source / (2LL * picture);
    const int pixel = static_cast<int>(std::min<long long>(under, source - 1));
    taps[static_cast<std::size_t>(i)] = {pixel, pixel, 0};
  }
  return taps;
}

PictureTaps TapsFor(int source_width, int source_height, const Viewport& viewport) {
  const picture::Rect& picture = viewport.picture;
  if (viewport.scale_x == 1 && viewport.scale_y == 1) {
    return {NearestTaps(source_width, picture.width), NearestTaps(source_height, picture.height)};
  }
  return {LinearTaps(source_width, viewport.scale_x, picture.width),
          LinearTaps(source_height, viewport.scale_y, picture.height)};
}

PictureScaler::PictureScaler(int source_width, int source_height, const Viewport& viewport)
    : viewport_(viewport), source_width_(source_width), source_height_(source_height) {
  PictureTaps taps = TapsFor(source_width, source_height, viewport);
  columns_ = std::move(taps.columns);
  rows_ = std::move(taps.rows);
  first_row_.resize(columns_.size());
  second_row_.resize(columns_.size());
  looked_up_.resize(static_cast<std::size_t>(std::max(source_width, 0)));
}

void MixRows(const std::uint32_t* first, const std::uint32_t* second, std::uint32_t weight,
             std::uint32_t* out, std::size_t width) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(first);
  const auto* b = reinterpret_cast<const std::uint8_t*>(second);
  auto* mixed = reinterpret_cast<std::uint8_t*>(out);
  const auto keep = static_cast<std::uint16_t>(kWholeWeight - weight);
  const auto take = static_cast<std::uint16_t>(weight);
  for (std::size_t i = 0; i < width * sizeof(std::uint32_t); ++i) {
    mixed[i] = static_cast<std::uint8_t>(
        static_cast<std::uint16_t>(a[i] * keep + b[i] * take + kWholeWeight / 2) >> 8);
  }
}

template <typename RowScaler>
void PictureScaler::ScaleRows(const RowScaler& scale_row, std::uint32_t* out, int out_pitch) {
  const std::size_t width = columns_.size();
  // Which source rows first_row_ and second_row_ hold, scaled across.
  int first = -1;
  int second = -1;
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Tap& tap = rows_[y];
    std::uint32_t* out_row = out + static_cast<std::ptrdiff_t>(y) * out_pitch;
    if (tap.first != first) {
      if (tap.first == second) {
        std::swap(first_row_, second_row_);
        std::swap(first, second);
      } else {
        scale_row(tap.first, first_row_.data());
        first = tap.first;
      }
    }
    if (tap.weight == 0) {
      std::memcpy(out_row, first_row_.data(), width * sizeof(std::uint32_t));
      continue;
    }
    if (tap.second != second) {
      scale_row(tap.second, second_row_.data());
      second = tap.second;
    }
    MixRows(first_row_.data(), second_row_.data(), tap.weight, out_row, width);
  }
}

void PictureScaler::ScaleRow(const std::uint32_t* pixels, std::uint32_t* scaled) const {
  // Most output pixels lie within one enlarged block: only those at a block's edge are mixed.
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    const Tap& tap = columns_[x];
    scaled[x] = tap.weight == 0 ? pixels[tap.first]
                                : Mix(pixels[tap.first], pixels[tap.second], tap.weight);
  }
}

void PictureScaler::Scale(const std::uint32_t* source, int source_pitch, std::uint32_t* out,
                          int out_pitch) {
  ScaleRows(
      [&](int row, std::uint32_t* scaled) {
        ScaleRow(source + static_cast<std::ptrdiff_t>(row) * source_pitch, scaled);
      },
      out, out_pitch);
}

void PictureScaler::ScaleIndexed(const std::uint8_t* source, int source_pitch,
                                 const Palette& palette, std::uint32_t* out, int out_pitch) {
  // Each source row's colours are looked up once, into a row that stays in the cache, and the
  // row is enlarged from there.
  ScaleRows(
      [&](int row, std::uint32_t* scaled) {
        const std::uint8_t* indexes = source + static_cast<std::ptrdiff_t>(row) * source_pitch;
        for (std::size_t x = 0; x < looked_up_.size(); ++x) {
          looked_up_[x] = palette[indexes[x] & 0x0F];
        }
        ScaleRow(looked_up_.data(), scaled);
      },
      out, out_pitch);
}

}  // namespace hosts::picture
