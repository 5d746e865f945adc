// Where the 4:3 picture goes in an output (a window, a page), and how it is scaled there.
#pragma once

namespace hosts::picture {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const Rect&) const = default;
};

// The picture is first enlarged by whole factors without filtering, so that every source pixel
// becomes an equal block, and only then smoothed to its final size; the blur is thus limited to
// the one output pixel at each block's edge, and there is none when the factors fit exactly.
struct Viewport {
  Rect picture;     // the 4:3 picture, centred in the output, black bars around it
  int scale_x = 1;  // the whole factors of the first, unfiltered enlargement
  int scale_y = 1;

  int EnlargedWidth(int source_width) const { return source_width * scale_x; }
  int EnlargedHeight(int source_height) const { return source_height * scale_y; }
  // Whether the enlarged picture still needs smoothing to reach the picture's size.
  bool NeedsSmoothing(int source_width, int source_height) const {
    return picture.width != EnlargedWidth(source_width) ||
           picture.height != EnlargedHeight(source_height);
  }
  bool operator==(const Viewport&) const = default;
};

// How the picture fills its output: as large as the output holds (smoothed where no whole
// enlargement fits), or at the largest whole multiple of the graphics screen's 640 x 480 that
// fits, so that every one of its pixels is an equal square block and every line as wide as
// another (the text screen's 720 x 400 is still smoothed into that picture).
enum class PictureScale { kFit, kInteger };

// For an output of the given size in pixels (the drawable's, on high-DPI screens) and a source
// image that fills the picture, as the text screen's 720 x 400 and the graphics screen's
// 640 x 480 each fill a 4:3 monitor: the picture is the same for both, only the whole factors
// differ. An empty output (a minimised window) gives an empty picture; one smaller than 640 x 480
// is fitted whatever the scale.
Viewport FitPicture(int output_width, int output_height, int source_width, int source_height,
                    PictureScale scale = PictureScale::kFit);

}  // namespace hosts::picture
