#include "hosts/picture/region_scaler.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace hosts::picture {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

std::vector<Span> AreaSpans(int source, int picture) {
  std::vector<Span> spans(static_cast<std::size_t>(std::max(picture, 0)));
  for (int i = 0; i < picture; ++i) {
    const int first = static_cast<int>(static_cast<long long>(i) * source / picture);
    const int end = static_cast<int>(static_cast<long long>(i + 1) * source / picture);
    spans[static_cast<std::size_t>(i)] = {first, std::max(first, end - 1)};
  }
  return spans;
}

std::uint32_t AverageOfDrawn(const std::uint32_t* source, int source_pitch, Span columns,
                             Span rows) {
  std::uint32_t red = 0, green = 0, blue = 0, drawn = 0;
  for (int y = rows.first; y <= rows.last; ++y) {
    const std::uint32_t* row = source + static_cast<std::ptrdiff_t>(y) * source_pitch;
    for (int x = columns.first; x <= columns.last; ++x) {
      const std::uint32_t pixel = row[x];
      if ((pixel & 0xFFFFFFu) == 0) continue;
      red += pixel >> 16 & 0xFFu;
      green += pixel >> 8 & 0xFFu;
      blue += pixel & 0xFFu;
      ++drawn;
    }
  }
  if (drawn == 0) return kOpaque;
  const auto average = [&](std::uint32_t sum) { return (sum + drawn / 2) / drawn; };
  return kOpaque | average(red) << 16 | average(green) << 8 | average(blue);
}

RegionScaler::RegionScaler(int source_width, int source_height, const Viewport& viewport)
    : viewport_(viewport) {
  const Rect& picture = viewport.picture;
  reduces_ = picture.width < source_width || picture.height < source_height;
  if (reduces_) {
    column_spans_ = AreaSpans(source_width, picture.width);
    row_spans_ = AreaSpans(source_height, picture.height);
    column_readers_ = ReadersOf(column_spans_, source_width);
    row_readers_ = ReadersOf(row_spans_, source_height);
    return;
  }
  // The taps PictureScaler takes, so that both make the same picture.
  PictureTaps taps = TapsFor(source_width, source_height, viewport);
  column_taps_ = std::move(taps.columns);
  row_taps_ = std::move(taps.rows);
  column_readers_ = ReadersOf(column_taps_, source_width);
  row_readers_ = ReadersOf(row_taps_, source_height);
  enlarged_rows_.Resize(column_taps_.size());
  gathered_first_.resize(column_taps_.size());
  gathered_second_.resize(column_taps_.size());
  column_byte_weights_.resize(column_taps_.size() * 4);
  for (std::size_t x = 0; x < column_taps_.size(); ++x) {
    std::fill_n(column_byte_weights_.begin() + static_cast<std::ptrdiff_t>(x) * 4, 4,
                static_cast<std::uint16_t>(column_taps_[x].weight));
  }
}

void RegionScaler::Cover(Readers& readers, int source_pixel, int output_pixel) {
  auto& first = readers.first[static_cast<std::size_t>(source_pixel)];
  auto& end = readers.end[static_cast<std::size_t>(source_pixel)];
  first = std::min(first, output_pixel);
  end = std::max(end, output_pixel + 1);
}

RegionScaler::Readers RegionScaler::ReadersOf(const std::vector<Tap>& taps, int source) {
  Readers readers(source);
  for (std::size_t i = 0; i < taps.size(); ++i) {
    Cover(readers, taps[i].first, static_cast<int>(i));
    if (taps[i].weight != 0) Cover(readers, taps[i].second, static_cast<int>(i));
  }
  return readers;
}

RegionScaler::Readers RegionScaler::ReadersOf(const std::vector<Span>& spans, int source) {
  Readers readers(source);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (int s = spans[i].first; s <= spans[i].last; ++s) Cover(readers, s, static_cast<int>(i));
  }
  return readers;
}

Rect RegionScaler::Reach(const Rect& changed) const {
  const auto along = [](const Readers& readers, int from, int length, int& first, int& end) {
    first = INT_MAX;
    end = 0;
    const int size = static_cast<int>(readers.first.size());
    for (int s = std::max(from, 0); s < std::min(from + length, size); ++s) {
      first = std::min(first, readers.first[static_cast<std::size_t>(s)]);
      end = std::max(end, readers.end[static_cast<std::size_t>(s)]);
    }
  };
  int left = 0, right = 0, top = 0, bottom = 0;
  along(column_readers_, changed.x, changed.width, left, right);
  along(row_readers_, changed.y, changed.height, top, bottom);
  if (left >= right || top >= bottom) return {};
  return {left, top, right - left, bottom - top};
}

// Half the output pixels lie at an enlarged block's edge and mix two source pixels: both are
// gathered first, then mixed byte by byte with each pixel's weight, which the compiler does many
// lanes at a time where a branch for each pixel would be mispredicted half the time.
void RegionScaler::ScaleRow(const std::uint32_t* source_row, int from, int to,
                            std::uint32_t* out) const {
  // A few pixels (the part an upright line reaches) cost less one at a time.
  if (static_cast<std::size_t>(to - from) < kFewPixels) {
    for (int x = from; x < to; ++x) {
      const Tap& tap = column_taps_[static_cast<std::size_t>(x)];
      out[x] = Mix(source_row[tap.first], source_row[tap.second], tap.weight);
    }
    return;
  }
  for (int x = from; x < to; ++x) {
    const Tap& tap = column_taps_[static_cast<std::size_t>(x)];
    gathered_first_[static_cast<std::size_t>(x)] = source_row[tap.first];
    gathered_second_[static_cast<std::size_t>(x)] = source_row[tap.second];
  }
  const auto* a = reinterpret_cast<const std::uint8_t*>(gathered_first_.data() + from);
  const auto* b = reinterpret_cast<const std::uint8_t*>(gathered_second_.data() + from);
  const std::uint16_t* take = column_byte_weights_.data() + static_cast<std::ptrdiff_t>(from) * 4;
  auto* mixed = reinterpret_cast<std::uint8_t*>(out + from);
  const std::size_t bytes = static_cast<std::size_t>(to - from) * sizeof(std::uint32_t);
  for (std::size_t i = 0; i < bytes; ++i) {
    mixed[i] = MixByte(a[i], b[i], kWholeWeight - take[i], take[i]);
  }
}

void RegionScaler::Scale(const std::uint32_t* source, int source_pitch, std::uint32_t* picture,
                         int out_pitch, const Rect& part) {
  const int left = part.x, right = part.x + part.width;
  if (part.width <= 0 || part.height <= 0) return;
  if (reduces_) {
    for (int y = part.y; y < part.y + part.height; ++y) {
      std::uint32_t* out = picture + static_cast<std::ptrdiff_t>(y) * out_pitch;
      const Span rows = row_spans_[static_cast<std::size_t>(y)];
      for (int x = left; x < right; ++x) {
        out[x] =
            AverageOfDrawn(source, source_pitch, column_spans_[static_cast<std::size_t>(x)], rows);
      }
    }
    return;
  }
  enlarged_rows_.Make(row_taps_, {part.y, part.y + part.height}, static_cast<std::size_t>(left),
                      static_cast<std::size_t>(part.width), picture, out_pitch,
                      [&](int source_y, std::uint32_t* scaled) {
                        ScaleRow(source + static_cast<std::ptrdiff_t>(source_y) * source_pitch,
                                 left, right, scaled);
                      });
}

}  // namespace hosts::picture
