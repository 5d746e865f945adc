// Pixels and rows mixed as a graphics card's linear filter mixes them, and the pair of source rows,
// enlarged across, that the output rows between them are mixed from: the part of the picture's
// smoothing that both scalers share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace hosts::picture {

// Weights of the linear smoothing, in 256ths.
inline constexpr std::uint32_t kWholeWeight = 256;

// One output pixel's two neighbours in the source along one axis, and the second one's weight.
struct Tap {
  int first = 0;
  int second = 0;
  std::uint32_t weight = 0;  // 0 to 255; when 0, `second` is `first`

  bool operator==(const Tap&) const = default;
};

// a and b (0xAARRGGBB) mixed, b weighing `weight` / 256, each channel rounded to nearest; a
// itself when `weight` is 0. Two channels at a time, each in its own 16 bits.
constexpr std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  constexpr std::uint32_t kHalves = 0x00800080u;
  const std::uint32_t keep = kWholeWeight - weight;
  const std::uint32_t red_blue =
      ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + kHalves) >> 8;
  const std::uint32_t alpha_green =
      ((a >> 8 & 0x00FF00FFu) * keep + (b >> 8 & 0x00FF00FFu) * weight + kHalves) & 0xFF00FF00u;
  return (red_blue & 0x00FF00FFu) | alpha_green;
}

// One channel's byte of a mix: `a` weighing `keep` / 256 and `b` weighing `take` / 256 (together
// 256), rounded to nearest, as Mix rounds; in 16 bits, so that the compiler can mix many lanes of
// bytes at a time.
constexpr std::uint8_t MixByte(std::uint32_t a, std::uint32_t b, std::uint32_t keep,
                               std::uint32_t take) {
  return static_cast<std::uint8_t>(
      static_cast<std::uint16_t>(a * keep + b * take + kWholeWeight / 2) >> 8);
}

// `width` pixels of two rows mixed channel by channel as Mix mixes two pixels, the second weighing
// `weight` / 256: 16-bit arithmetic the compiler does many lanes at a time.
void MixRows(const std::uint32_t* first, const std::uint32_t* second, std::uint32_t weight,
             std::uint32_t* out, std::size_t width);

// Fewer pixels than this along a row are made one at a time rather than many lanes at once.
inline constexpr std::size_t kFewPixels = 16;

// Rows `first` to `end` (not included) of a picture.
struct RowSpan {
  int first = 0;
  int end = 0;

  bool operator==(const RowSpan&) const = default;
};

// Two source rows enlarged across, kept while the output rows that read them are made: each
// source row is enlarged once however many output rows in a row read it, an output row that shows
// one source row is a copy of its enlargement, and one between two rows a mix of both.
class EnlargedRowPair {
 public:
  // Room for rows of `width` pixels, and `spare` more past the last for stores that run over.
  void Resize(std::size_t width, std::size_t spare = 0) {
    first_.assign(width + spare, 0);
    second_.assign(width + spare, 0);
  }

  // The output rows in `rows` of those `row_taps` samples, columns `left` to `left + width`, at
  // `out` (the picture's top left, rows `out_pitch` pixels apart). `enlarge(source_row, scaled)`
  // writes those columns of a source row enlarged across into the row `scaled` (its column 0).
  template <typename Enlarge>
  void Make(const std::vector<Tap>& row_taps, RowSpan rows, std::size_t left, std::size_t width,
            std::uint32_t* out, std::ptrdiff_t out_pitch, const Enlarge& enlarge) {
    // Which source rows first_ and second_ hold.
    int first = -1;
    int second = -1;
    const auto end = std::min(static_cast<std::size_t>(std::max(rows.end, 0)), row_taps.size());
    for (auto y = static_cast<std::size_t>(std::max(rows.first, 0)); y < end; ++y) {
      const Tap& tap = row_taps[y];
      std::uint32_t* out_row = out + static_cast<std::ptrdiff_t>(y) * out_pitch + left;
      if (tap.first != first) {
        if (tap.first == second) {
          std::swap(first_, second_);
          std::swap(first, second);
        } else {
          enlarge(tap.first, first_.data());
          first = tap.first;
        }
      }
      const std::uint32_t* upper = first_.data() + left;
      if (tap.weight == 0) {
        if (width < kFewPixels) {
          std::copy(upper, upper + width, out_row);
        } else {
          std::memcpy(out_row, upper, width * sizeof(std::uint32_t));
        }
        continue;
      }
      if (tap.second != second) {
        enlarge(tap.second, second_.data());
        second = tap.second;
      }
      const std::uint32_t* lower = second_.data() + left;
      if (width < kFewPixels) {
        for (std::size_t x = 0; x < width; ++x) out_row[x] = Mix(upper[x], lower[x], tap.weight);
      } else {
        MixRows(upper, lower, tap.weight, out_row, width);
      }
    }
  }

 private:
  std::vector<std::uint32_t> first_, second_;
};

}  // namespace hosts::picture
