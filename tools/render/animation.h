// A run as the paced window shows it, frame by frame: frame k is the screen after the figures
// due in the first k / fps seconds at `speed` figures a second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/render/options.h"
#include "tools/render/render.h"

namespace render {

struct AnimationTiming {
  std::uint32_t speed = 0;    // figures a second
  std::uint32_t fps = 0;      // frames a second
  std::uint32_t seconds = 0;  // the animation's length

  std::uint64_t Frames() const { return std::uint64_t{fps} * seconds; }
  // Figure m (from 1) is due (m - 1) / speed seconds after the first, as the paced drawing
  // keeps it: those due before k / fps seconds.
  std::uint64_t FiguresBefore(std::uint64_t frame) const { return (frame * speed + fps - 1) / fps; }
  // How long frame k is shown, in the hundredths of a second a GIF counts in: each frame's end
  // rounded to the nearest, so that the lengths add up to the whole exactly.
  int Centiseconds(std::uint64_t frame) const {
    return static_cast<int>(EndInCentiseconds(frame + 1) - EndInCentiseconds(frame));
  }

 private:
  std::uint64_t EndInCentiseconds(std::uint64_t frame) const {
    return (frame * 200 + fps) / (2 * std::uint64_t{fps});
  }
};

// Runs the demo as Render does and writes its animation to `file` as a GIF; empty, or why not.
// A run that ends before the last frame (Escape among the keys) ends the animation with the
// screen as its last figure left it.
std::string RenderAnimation(const Options& options, const AnimationTiming& timing,
                            std::FILE* listing, std::FILE* file, RenderResult& result);

}  // namespace render
