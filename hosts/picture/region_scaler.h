// One screen brought to its picture in an output of any size, a part at a time, so that a host
// that keeps the output's pixels redoes only what a change of the screen reaches.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "hosts/picture/mixing.h"
#include "hosts/picture/scaler.h"
#include "hosts/picture/viewport.h"

namespace hosts::picture {

// An output pixel's area of the source along one axis: source pixels `first` to `last`.
struct Span {
  int first = 0;
  int last = 0;

  bool operator==(const Span&) const = default;
};

// Along one axis: the source cut into `picture` areas as equal as whole pixels allow, one for
// each output pixel, every source pixel in exactly one. Where the output is the longer, each
// area is the one source pixel the output pixel starts in.
std::vector<Span> AreaSpans(int source, int picture);

// The average colour of what is drawn (not black) in an area, or black where nothing is: a thin
// outline keeps its colour however small the picture, and every figure stays visible.
std::uint32_t AverageOfDrawn(const std::uint32_t* source, int source_pitch, Span columns,
                             Span rows);

// Where the picture is at least the source's size, it is made as PictureScaler makes it, enlarged
// by whole factors and smoothed; where it is smaller on either axis, each output pixel is the
// average of what is drawn in its area (AverageOfDrawn), which drops no line and, each pixel
// depending only on its own area, does not shimmer as the figures come.
class RegionScaler {
 public:
  RegionScaler() = default;
  RegionScaler(int source_width, int source_height, const Viewport& viewport);

  const Viewport& viewport() const { return viewport_; }
  bool reduces() const { return reduces_; }

  // The part of the picture, in its own coordinates (0, 0 its top left), that the source pixels
  // in `changed` reach. Empty when `changed` is.
  Rect Reach(const Rect& changed) const;

  // Makes `part` of the picture (its own coordinates) from the whole `source`, rows
  // `source_pitch` pixels apart, into `picture`, the picture's top left, rows `out_pitch` apart.
  void Scale(const std::uint32_t* source, int source_pitch, std::uint32_t* picture, int out_pitch,
             const Rect& part);

 private:
  // For each source pixel along an axis, the output pixels that read it.
  struct Readers {
    Readers() = default;
    // None yet for each of `source` pixels.
    explicit Readers(int source)
        : first(static_cast<std::size_t>(source), INT_MAX),
          end(static_cast<std::size_t>(source), 0) {}

    std::vector<int> first;
    std::vector<int> end;
  };
  static Readers ReadersOf(const std::vector<Tap>& taps, int source);
  static Readers ReadersOf(const std::vector<Span>& spans, int source);
  static void Cover(Readers& readers, int source_pixel, int output_pixel);

  void ScaleRow(const std::uint32_t* source_row, int from, int to, std::uint32_t* out) const;

  Viewport viewport_;
  bool reduces_ = false;
  std::vector<Tap> column_taps_, row_taps_;
  std::vector<Span> column_spans_, row_spans_;
  Readers column_readers_, row_readers_;
  EnlargedRowPair enlarged_rows_;
  // For scaling across: the two source pixels of each output pixel, and its weight for each byte.
  mutable std::vector<std::uint32_t> gathered_first_, gathered_second_;
  std::vector<std::uint16_t> column_byte_weights_;
};

}  // namespace hosts::picture
