// Reading the figure count off a picture of the graphics screen: the screen as an X server shows
// it, exactly enlarged, turned back into palette indexes, and the full-speed run for a clock
// reading that finds after how many figures its screen is that picture. Include it after
// GoogleTest and the project's headers, before anything that Xlib's macros would clash with.
#pragma once

// clang-format off
#include "console/drawing.h"
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/frame.h"
#include "figures/figure_recorder.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace testing_support {

// The graphics screen as a display shows it, each pixel's palette index, and when it was seen.
struct Picture {
  std::vector<std::uint8_t> pixels;
  bool in_palette = true;  // every pixel one of the palette's colours
  std::chrono::steady_clock::time_point seen;
};

// The picture at (`left`, `top`) of `drawable`, the graphics screen enlarged `scale` times.
inline Picture SeePicture(Display* display, Drawable drawable, int left, int top, int scale) {
  const auto asked = std::chrono::steady_clock::now();
  XImage* image = XGetImage(
      display, drawable, left, top, static_cast<unsigned>(console::kGraphicsWidth * scale),
      static_cast<unsigned>(console::kGraphicsHeight * scale), AllPlanes, ZPixmap);
  Picture picture;
  picture.seen = asked + (std::chrono::steady_clock::now() - asked) / 2;
  picture.pixels.resize(console::kGraphicsWidth * console::kGraphicsHeight);
  if (image == nullptr) {
    picture.in_palette = false;
    return picture;
  }
  const auto& palette = hosts::picture::kPaletteArgb;
  for (int y = 0; y < console::kGraphicsHeight; ++y) {
    for (int x = 0; x < console::kGraphicsWidth; ++x) {
      const auto rgb = static_cast<std::uint32_t>(XGetPixel(image, scale * x, scale * y));
      const auto at = std::find_if(palette.begin(), palette.end(), [&](std::uint32_t argb) {
        return (argb & 0xFFFFFF) == (rgb & 0xFFFFFF);
      });
      picture.in_palette = picture.in_palette && at != palette.end();
      picture.pixels[y * console::kGraphicsWidth + x] =
          static_cast<std::uint8_t>(at - palette.begin());
    }
  }
  XDestroyImage(image);
  return picture;
}

// Whether the picture shows the graphics screen: the palette's colours only, some of them none
// of the greys the text screen shows.
inline bool ShowsDrawing(const Picture& picture) {
  return picture.in_palette &&
         std::any_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t pixel) {
           return pixel != 0 && pixel != 7 && pixel != 8 && pixel != 15;
         });
}

// Runs the demo on a memory host for a clock reading, at full speed, and finds after how many
// figures its screen is each of `pictures` in turn (none where it never is within `most`).
class FigureFinder : public figures::FigureRecorder {
 public:
  FigureFinder(const std::vector<Picture>& pictures, std::uint64_t most)
      : FigureRecorder(most), pictures_(pictures), found_(pictures.size()) {}

  std::vector<std::optional<std::uint64_t>> Find(console::TimeOfDay clock) {
    hosts::MemoryHost host;
    host.SetTimeOfDay(clock);
    console::StartConsole(host);
    console::SetDrawObserver(this);
    try {
      demo::RunDemo();
    } catch (const Stop&) {
    }
    console::SetDrawObserver(nullptr);
    return found_;
  }

 private:
  bool Shows(const Picture& picture) const {
    const auto& screen = console::CurrentScreen().pixels;
    // A sparse look first: most figures differ from the picture there already.
    for (std::size_t i = 0; i < screen.size(); i += 97) {
      if (screen[i] != picture.pixels[i]) return false;
    }
    return std::memcmp(screen.data(), picture.pixels.data(), screen.size()) == 0;
  }
  void FigureDrawn(const figures::Figure&) override {
    while (next_ < pictures_.size() && Shows(pictures_[next_])) found_[next_++] = figures();
    if (next_ == pictures_.size()) throw Stop{};
  }

  const std::vector<Picture>& pictures_;
  std::vector<std::optional<std::uint64_t>> found_;
  std::size_t next_ = 0;
};

// Figures a second between two pictures found at figure counts `from` and `to`.
inline double Rate(const Picture& first, std::uint64_t from, const Picture& second,
                   std::uint64_t to) {
  return static_cast<double>(to - from) /
         std::chrono::duration<double>(second.seen - first.seen).count();
}

}  // namespace testing_support
