// The picture enlarged on the processor, for displays whose OpenGL is itself drawn by the
// processor: the same two steps as Viewport describes, in one pass over the output.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "hosts/picture/frame.h"
#include "hosts/picture/mixing.h"
#include "hosts/picture/viewport.h"

namespace hosts::picture {

// Along one axis: each of `picture` output pixels sampled, at its centre, from the source
// enlarged `scale` times by repetition, with the two nearest enlarged pixels mixed linearly
// (clamped at the ends), as a graphics card's linear filter samples a texture. Where the
// enlarged length is the picture's, every tap is one whole source pixel.
std::vector<Tap> LinearTaps(int source, int scale, int picture);

// Along one axis: each output pixel the source pixel under its centre, as a graphics card's
// nearest filter samples a texture.
std::vector<Tap> NearestTaps(int source, int picture);

// The taps across and down that the window's picture takes for a source of that size: linear
// after the whole enlargement, nearest where no whole enlargement fits either way.
struct PictureTaps {
  std::vector<Tap> columns;
  std::vector<Tap> rows;
};
PictureTaps TapsFor(int source_width, int source_height, const Viewport& viewport);

// Scales a source image of a given size to a viewport's picture as the window's OpenGL path
// shows it: enlarged by the whole factors, then smoothed linearly; sampled nearest where no
// whole enlargement fits either way. Made once for each source and output size, so that
// presenting a frame does no arithmetic beyond the mixing.
class PictureScaler {
 public:
  PictureScaler() = default;
  PictureScaler(int source_width, int source_height, const Viewport& viewport);

  const Viewport& viewport() const { return viewport_; }
  int source_width() const { return source_width_; }
  int source_height() const { return source_height_; }

  // From `source` (rows `source_pitch` pixels apart) to the picture's width x height pixels
  // at `out` (rows `out_pitch` pixels apart).
  void Scale(const std::uint32_t* source, int source_pitch, std::uint32_t* out, int out_pitch);
  // The same from colour indexes (rows `source_pitch` bytes apart): the picture Scale makes of
  // them composed, without composing them. Only the picture's rows in `rows` are made, all of them
  // unless told.
  void ScaleIndexed(const std::uint8_t* source, int source_pitch, const Palette& palette,
                    std::uint32_t* out, int out_pitch, RowSpan rows = {0, INT_MAX});

  // The picture's rows that read the source rows whose flag in `changed` (one a source row) is
  // set, as runs in order, none touching another.
  void RowsReading(const std::vector<std::uint8_t>& changed, std::vector<RowSpan>& runs) const;

 private:
  // A row of pixels enlarged across, the rows that enlarged_rows_ keeps.
  void ScaleRow(const std::uint32_t* pixels, std::uint32_t* scaled) const;
  // A row of colour indexes enlarged across, each output pixel one look-up of its two indexes.
  void ScaleIndexedRow(const std::uint8_t* indexes, std::uint32_t* scaled) const;
  void LookUpMixes(const Palette& palette);

  Viewport viewport_;
  int source_width_ = 0;
  int source_height_ = 0;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  EnlargedRowPair enlarged_rows_;
  // For colour indexes: each output column's two source columns and its weight's table, and for
  // each weight the mix of every pair of colours (index 16 * first + second), for the palette
  // they were made from. Where the columns are whole blocks of `whole_across_` pixels, each
  // index is written that many times from one look-up instead.
  struct IndexedColumn {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint32_t mixes = 0;  // where its weight's table starts in mixes_
  };
  std::vector<IndexedColumn> indexed_columns_;
  std::vector<std::uint32_t> mixes_;
  std::vector<std::uint32_t> column_weights_;  // the weight of each table in mixes_
  int whole_across_ = 0;
  // The kinds of source columns (FindColumnKinds), each source column's, and for each kind and
  // pair of colours its pixels.
  static constexpr std::size_t kPairPixels = 4;
  struct ColumnKind {
    std::uint32_t count = 0;
    std::array<std::uint32_t, kPairPixels> weights{};
    bool operator==(const ColumnKind&) const = default;
  };
  struct SourceColumn {
    std::uint32_t pixels = 0;  // where its kind's pixels start in pair_pixels_
    std::uint32_t count = 0;   // its output columns
  };
  void FindColumnKinds();
  std::vector<ColumnKind> column_kinds_;
  std::vector<SourceColumn> source_columns_;  // empty where the kinds are too many
  std::vector<std::uint32_t> pair_pixels_;
  Palette mixed_palette_{};
  bool mixes_made_ = false;
};

}  // namespace hosts::picture
