#include "hosts/picture/scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hosts::picture {

namespace {

// Pairs of colour indexes.
constexpr std::uint32_t kPairs = 256;

}  // namespace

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
  // Room for a look-up's store past the last pixel.
  enlarged_rows_.Resize(columns_.size(), kPairPixels);
  // Whole blocks across: output column x shows source column x / factor alone.
  const int factor = source_width > 0 ? viewport.picture.width / source_width : 0;
  whole_across_ = factor > 0 && factor * source_width == viewport.picture.width ? factor : 0;
  indexed_columns_.resize(columns_.size());
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    const Tap& tap = columns_[x];
    if (tap != Tap{static_cast<int>(x) / std::max(factor, 1),
                   static_cast<int>(x) / std::max(factor, 1), 0}) {
      whole_across_ = 0;
    }
    auto known = std::find(column_weights_.begin(), column_weights_.end(), tap.weight);
    if (known == column_weights_.end()) known = column_weights_.insert(known, tap.weight);
    indexed_columns_[x] = {static_cast<std::uint16_t>(tap.first),
                           static_cast<std::uint16_t>(tap.second),
                           static_cast<std::uint32_t>(known - column_weights_.begin()) * kPairs};
  }
  if (whole_across_ == 0) FindColumnKinds();
}

// Each source column's output columns (those that show it, then those that mix it with the next
// one) are a kind of its own when no more than four; where there are few kinds, as where the
// weights repeat along the row, one look-up of a column's and the next one's indexes gives all
// of its pixels.
void PictureScaler::FindColumnKinds() {
  constexpr std::size_t kMostKinds = 16;
  source_columns_.assign(static_cast<std::size_t>(std::max(source_width_, 0)), {});
  std::size_t x = 0;
  for (std::size_t source = 0; source < source_columns_.size(); ++source) {
    ColumnKind kind{};
    for (; x < columns_.size() && columns_[x].first == static_cast<int>(source); ++x) {
      const Tap& tap = columns_[x];
      if (kind.count == kPairPixels ||
          (tap.weight != 0 && tap.second != static_cast<int>(source) + 1)) {
        source_columns_.clear();
        return;
      }
      kind.weights[kind.count++] = tap.weight;
    }
    auto known = std::find(column_kinds_.begin(), column_kinds_.end(), kind);
    if (known == column_kinds_.end()) {
      if (column_kinds_.size() == kMostKinds) {
        source_columns_.clear();
        return;
      }
      known = column_kinds_.insert(known, kind);
    }
    source_columns_[source] = {
        static_cast<std::uint32_t>(static_cast<std::size_t>(known - column_kinds_.begin()) *
                                   kPairs * kPairPixels),
        kind.count};
  }
  if (x != columns_.size()) source_columns_.clear();
}

// Every pair of colours mixed at every weight the columns take, once for each palette.
void PictureScaler::LookUpMixes(const Palette& palette) {
  if (mixes_made_ && palette == mixed_palette_) return;
  mixes_.resize(column_weights_.size() * kPairs);
  for (std::size_t table = 0; table < column_weights_.size(); ++table) {
    for (std::size_t first = 0; first < palette.size(); ++first) {
      for (std::size_t second = 0; second < palette.size(); ++second) {
        mixes_[table * kPairs + first * palette.size() + second] =
            Mix(palette[first], palette[second], column_weights_[table]);
      }
    }
  }
  pair_pixels_.resize(column_kinds_.size() * kPairs * kPairPixels);
  for (std::size_t kind = 0; kind < column_kinds_.size(); ++kind) {
    for (std::size_t first = 0; first < palette.size(); ++first) {
      for (std::size_t second = 0; second < palette.size(); ++second) {
        std::uint32_t* pixels =
            &pair_pixels_[(kind * kPairs + first * palette.size() + second) * kPairPixels];
        for (std::size_t i = 0; i < kPairPixels; ++i) {
          pixels[i] = Mix(palette[first], palette[second], column_kinds_[kind].weights[i]);
        }
      }
    }
  }
  mixed_palette_ = palette;
  mixes_made_ = true;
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
  enlarged_rows_.Make(rows_, {0, INT_MAX}, 0, columns_.size(), out, out_pitch,
                      [&](int row, std::uint32_t* scaled) {
                        ScaleRow(source + static_cast<std::ptrdiff_t>(row) * source_pitch, scaled);
                      });
}

void PictureScaler::ScaleIndexedRow(const std::uint8_t* indexes, std::uint32_t* scaled) const {
  const auto width = static_cast<std::size_t>(source_width_);
  const auto colour = [&](std::size_t x) { return mixed_palette_[indexes[x] & 0x0Fu]; };
  switch (whole_across_) {
    case 1:
      for (std::size_t x = 0; x < width; ++x) scaled[x] = colour(x);
      return;
    case 2:
      // Both pixels of a block in one store.
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint64_t pair = colour(x) * 0x100000001ull;
        std::memcpy(scaled + 2 * x, &pair, sizeof(pair));
      }
      return;
    case 3:
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t pixel = colour(x);
        const std::uint64_t pair = pixel * 0x100000001ull;
        std::memcpy(scaled + 3 * x, &pair, sizeof(pair));
        scaled[3 * x + 2] = pixel;
      }
      return;
    case 0:
      break;
    default:
      for (std::size_t x = 0; x < width; ++x) {
        std::fill_n(scaled + x * static_cast<std::size_t>(whole_across_), whole_across_, colour(x));
      }
      return;
  }
  // Smoothed across: each source column's pixels, looked up for its colour and the next one's.
  if (!source_columns_.empty()) {
    const std::uint32_t* pixels = pair_pixels_.data();
    std::uint32_t* at = scaled;
    const std::size_t last = width - 1;
    for (std::size_t x = 0; x < last; ++x) {
      const SourceColumn column = source_columns_[x];
      const std::uint32_t pair = (indexes[x] & 0x0Fu) << 4 | (indexes[x + 1] & 0x0Fu);
      std::memcpy(at, pixels + column.pixels + pair * kPairPixels,
                  kPairPixels * sizeof(std::uint32_t));
      at += column.count;
    }
    // The last column mixes with none.
    const std::uint32_t pair = (indexes[last] & 0x0Fu) * 0x11u;
    std::memcpy(at, pixels + source_columns_[last].pixels + pair * kPairPixels,
                kPairPixels * sizeof(std::uint32_t));
    return;
  }
  // Else each pixel the mix of its two colours, looked up.
  const IndexedColumn* column = indexed_columns_.data();
  const std::uint32_t* mixes = mixes_.data();
  for (std::size_t x = 0; x < indexed_columns_.size(); ++x) {
    const IndexedColumn c = column[x];
    scaled[x] = mixes[c.mixes + ((indexes[c.first] & 0x0Fu) << 4 | (indexes[c.second] & 0x0Fu))];
  }
}

void PictureScaler::ScaleIndexed(const std::uint8_t* source, int source_pitch,
                                 const Palette& palette, std::uint32_t* out, int out_pitch,
                                 RowSpan rows) {
  LookUpMixes(palette);
  enlarged_rows_.Make(
      rows_, rows, 0, columns_.size(), out, out_pitch, [&](int row, std::uint32_t* scaled) {
        ScaleIndexedRow(source + static_cast<std::ptrdiff_t>(row) * source_pitch, scaled);
      });
}

void PictureScaler::RowsReading(const std::vector<std::uint8_t>& changed,
                                std::vector<RowSpan>& runs) const {
  runs.clear();
  const auto is_changed = [&](int row) {
    return static_cast<std::size_t>(row) < changed.size() &&
           changed[static_cast<std::size_t>(row)] != 0;
  };
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const Tap& tap = rows_[y];
    if (!is_changed(tap.first) && (tap.weight == 0 || !is_changed(tap.second))) continue;
    const int row = static_cast<int>(y);
    if (!runs.empty() && runs.back().end == row) {
      ++runs.back().end;
    } else {
      runs.push_back({row, row + 1});
    }
  }
}

}  // namespace hosts::picture
