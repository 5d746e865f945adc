/*
 * Centres the largest 4:3 picture, or the largest whole multiple of the graphics screen, in an
 * output and derives the whole enlargement factors for the source.
 */
#include "hosts/picture/viewport.h"

#include <algorithm>

#include "console/screen.h"

namespace hosts::picture {

Viewport FitPicture(int output_width, int output_height, int source_width, int source_height,
                    PictureScale scale) {
  Viewport viewport;
  if (output_width <= 0 || output_height <= 0) return viewport;
  Rect& picture = viewport.picture;
  const int whole =
      std::min(output_width / console::kGraphicsWidth, output_height / console::kGraphicsHeight);
  // A 1920 x 1080 output holds 640 x 480 three times across but twice down, so kInteger gives 1280
  // x 960 at (320, 60); kFit gives 1440 x 1080 at (240, 0).
  if (scale == PictureScale::kInteger && whole >= 1) {
    picture.width = console::kGraphicsWidth * whole;
    picture.height = console::kGraphicsHeight * whole;
  } else if (static_cast<long long>(output_width) * 3 >=
             static_cast<long long>(output_height) * 4) {
    // The largest 4:3 rectangle inside the output; exact when the output's sides allow it.
    picture.height = output_height;
    picture.width = static_cast<int>(static_cast<long long>(output_height) * 4 / 3);
  } else {
    picture.width = output_width;
    picture.height = static_cast<int>(static_cast<long long>(output_width) * 3 / 4);
  }
  // A very thin output can round a side down to 0, as 1 * 3 / 4 does.
  picture.width = std::max(picture.width, 1);
  picture.height = std::max(picture.height, 1);
  picture.x = (output_width - picture.width) / 2;
  picture.y = (output_height - picture.height) / 2;
  viewport.scale_x = std::max(1, picture.width / source_width);
  viewport.scale_y = std::max(1, picture.height / source_height);
  return viewport;
}

}  // namespace hosts::picture
