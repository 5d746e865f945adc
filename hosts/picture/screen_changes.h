// What changed on the screen since it was last shown, for a host that keeps its output's pixels
// and redoes only the parts the drawing touched.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/screen.h"
#include "hosts/picture/frame.h"
#include "hosts/picture/viewport.h"

namespace hosts::picture {

// The graphics screen is compared in tiles of this many pixels each way.
inline constexpr int kChangeTile = 8;

class ScreenChanges {
 public:
  ScreenChanges();

  // The parts of `screen`'s current source image (the text screen's 720 x 400, or the graphics
  // screen's 640 x 480) that differ from the screen last taken, as rectangles that do not
  // overlap, each cut down to the pixels that changed in its tiles; the whole image after Forget, a
  // change of mode, or a change of the text on it. `screen` is kept as the one last taken.
  const std::vector<Rect>& Take(const console::Screen& screen);

  // The next Take gives the whole image.
  void Forget() { whole_ = true; }

 private:
  void FindChangedTiles(const console::Screen& screen);

  std::unique_ptr<console::Screen> shown_;
  bool whole_ = true;
  std::vector<std::uint8_t> changed_rows_;
  std::vector<std::uint8_t> changed_columns_;
  std::vector<Rect> parts_;
};

// The source pixels of `screen` in `part` of its current source image, composed as
// ComposeTextScreen and ComposeGraphicsScreen compose the whole, into `pixels`, the source image's
// top left, rows `pitch` apart. A part less than the whole is of the graphics screen's pixels
// alone, as Take gives only while no text is printed on them.
void ComposePart(const console::Screen& screen, const Rect& part, std::uint32_t* pixels, int pitch,
                 const Palette& palette = kPaletteArgb);

// The source image's size for the screen's mode.
int SourceWidth(console::ScreenMode mode);
int SourceHeight(console::ScreenMode mode);

}  // namespace hosts::picture
