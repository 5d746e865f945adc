// The window's own pixels (SDL's window surface, without OpenGL): each screen enlarged by the
// picture library straight into the surface (the drawing from its colour indexes, text composed
// first), and only the picture handed to the display. Where the X server refuses the shared
// memory that SDL's surface would use, the pixels are this host's and sent to the server by it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "hosts/picture/frame.h"
#include "hosts/picture/scaler.h"
#include "hosts/window/presenter.h"
#include "hosts/window/x11_window.h"

namespace hosts::window {

namespace {

// A frame goes to the display in at most about this many areas.
constexpr int kAreasAtMost = 32;

class FramebufferPresenter : public Presenter {
 public:
  FramebufferPresenter(SDL_Window* window, picture::PictureScale scale,
                       std::unique_ptr<SentPixels> sent)
      : window_(window), scale_(scale), sent_(std::move(sent)) {
    for (Source* source : {&text_, &graphics_}) {
      source->pixels.assign(static_cast<std::size_t>(source->width) * source->height, 0);
    }
  }

  std::string name() const override { return sent_ ? "framebuffer sent" : "framebuffer"; }
  bool ShowsGraphics() const override { return true; }
  const char* Prepare() override;
  void OutputChanged() override { prepared_ = false; }
  const char* Present(const console::Screen& screen) override;
  // The window's pixels: SDL's, or the host's own.
  SDL_Surface* Surface() { return sent_ ? sent_->Surface() : SDL_GetWindowSurface(window_); }

 private:
  // One screen: its pixels as composed, and their scaling to the picture.
  struct Source {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    picture::PictureScaler scaler;
  };

  void FindChangedRows(const console::Screen& screen);
  const char* PutRuns(const console::Screen& screen, Source& source, bool indexed);
  bool Update(bool whole_window, const picture::Rect& picture);

  SDL_Window* window_;
  picture::PictureScale scale_;
  std::unique_ptr<SentPixels> sent_;
  SDL_Surface* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool prepared_ = false;
  bool whole_window_ = true;  // the bars too: the surface is new or was uncovered
  Source text_{picture::kTextWidth, picture::kTextHeight, {}, {}};
  Source graphics_{console::kGraphicsWidth, console::kGraphicsHeight, {}, {}};
  // The picture as 0xAARRGGBB when the surface keeps its pixels otherwise.
  std::vector<std::uint32_t> converted_;
  // The drawing's colour indexes as last put into the window, while the window shows them.
  std::vector<std::uint8_t> kept_indexes_ =
      std::vector<std::uint8_t>(std::size_t{console::kGraphicsWidth} * console::kGraphicsHeight);
  bool indexes_kept_ = false;
  std::vector<std::uint8_t> changed_rows_ =
      std::vector<std::uint8_t>(std::size_t{console::kGraphicsHeight});
  // The picture's rows made for this frame, and the window's areas they go to the display as.
  std::vector<picture::RowSpan> runs_;
  std::vector<SDL_Rect> areas_;
};

// The surface's layout is the composed pixels' own: 32 bits, red, green and blue in that order.
bool TakesArgbAsIs(const SDL_Surface& surface) {
  return surface.format->format == SDL_PIXELFORMAT_RGB888 ||
         surface.format->format == SDL_PIXELFORMAT_ARGB8888;
}

const char* FramebufferPresenter::Prepare() {
  // After a resize a new surface is made here.
  SDL_Surface* surface = Surface();
  if (surface == nullptr) return "SDL_GetWindowSurface";
  surface_ = surface;
  width_ = surface->w;
  height_ = surface->h;
  for (Source* source : {&text_, &graphics_}) {
    source->scaler = picture::PictureScaler(
        source->width, source->height,
        picture::FitPicture(surface->w, surface->h, source->width, source->height, scale_));
  }
  // Both screens fill the same picture.
  const picture::Rect& picture = graphics_.scaler.viewport().picture;
  if (!TakesArgbAsIs(*surface)) {
    converted_.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
  }
  // Black bars; the picture between them is drawn whole by the next frame.
  const int right = picture.x + picture.width;
  const int below = picture.y + picture.height;
  const SDL_Rect bars[] = {{0, 0, surface->w, picture.y},
                           {0, below, surface->w, surface->h - below},
                           {0, picture.y, picture.x, picture.height},
                           {right, picture.y, surface->w - right, picture.height}};
  if (SDL_FillRects(surface, bars, 4, SDL_MapRGB(surface->format, 0, 0, 0)) != 0) {
    return "SDL_FillRects";
  }
  prepared_ = true;
  whole_window_ = true;
  indexes_kept_ = false;
  return nullptr;
}

const char* FramebufferPresenter::Present(const console::Screen& screen) {
  const SDL_Surface* surface = Surface();
  if (surface == nullptr) return "SDL_GetWindowSurface";
  if (!prepared_ || surface != surface_ || surface->w != width_ || surface->h != height_) {
    if (const char* failed = Prepare()) return failed;
  }
  const bool graphics = screen.mode == console::ScreenMode::kGraphics;
  Source& source = graphics ? graphics_ : text_;
  const picture::Rect& picture = source.scaler.viewport().picture;
  // The drawing goes from its colour indexes straight into the window, only the rows that changed
  // since the last present; text (the title, a message at an ending) is composed first, and all of
  // it goes.
  const bool indexed = graphics && !picture::HasGraphicsText(screen);
  const picture::RowSpan whole{0, picture.height};
  if (indexed) {
    FindChangedRows(screen);
    source.scaler.RowsReading(changed_rows_, runs_);
  } else {
    indexes_kept_ = false;
    if (graphics) {
      picture::ComposeGraphicsScreen(screen, source.pixels.data(), source.width);
    } else {
      picture::ComposeTextScreen(screen, source.pixels.data(), source.width);
    }
    runs_.assign(1, whole);
  }
  if (picture.width <= 0 || picture.height <= 0) runs_.clear();
  if (runs_.empty() && !whole_window_) return nullptr;
  // Rows that fail to reach the display are made again next time.
  if (const char* failed = PutRuns(screen, source, indexed)) {
    indexes_kept_ = false;
    return failed;
  }
  whole_window_ = false;
  return nullptr;
}

// Makes the rows in runs_ in the window's pixels and puts them, or all of the window, on the
// display. Null, or what failed.
const char* FramebufferPresenter::PutRuns(const console::Screen& screen, Source& source,
                                          bool indexed) {
  const picture::Rect& picture = source.scaler.viewport().picture;
  if (!runs_.empty()) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return "SDL_LockSurface";
    auto* origin = static_cast<std::uint8_t*>(surface_->pixels) +
                   static_cast<std::ptrdiff_t>(picture.y) * surface_->pitch +
                   static_cast<std::ptrdiff_t>(picture.x) * surface_->format->BytesPerPixel;
    const bool as_is = TakesArgbAsIs(*surface_);
    auto* out = as_is ? reinterpret_cast<std::uint32_t*>(origin) : converted_.data();
    const int out_pitch =
        as_is ? surface_->pitch / static_cast<int>(sizeof(std::uint32_t)) : picture.width;
    bool converted = true;
    for (const picture::RowSpan& rows : runs_) {
      if (indexed) {
        source.scaler.ScaleIndexed(screen.pixels.data(), console::kGraphicsWidth,
                                   picture::kPaletteArgb, out, out_pitch, rows);
      } else {
        source.scaler.Scale(source.pixels.data(), source.width, out, out_pitch);
      }
      if (!as_is && converted) {
        constexpr int kArgbBytes = static_cast<int>(sizeof(std::uint32_t));
        converted =
            SDL_ConvertPixels(picture.width, rows.end - rows.first, SDL_PIXELFORMAT_ARGB8888,
                              out + static_cast<std::ptrdiff_t>(rows.first) * out_pitch,
                              picture.width * kArgbBytes, surface_->format->format,
                              origin + static_cast<std::ptrdiff_t>(rows.first) * surface_->pitch,
                              surface_->pitch) == 0;
      }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (!converted) return "SDL_ConvertPixels";
  }
  return Update(whole_window_, picture) ? nullptr : "SDL_UpdateWindowSurface";
}

// Flags the rows of the drawing that differ from those last put into the window (all of them
// when the window's pixels are new), and keeps the drawing's rows as put.
void FramebufferPresenter::FindChangedRows(const console::Screen& screen) {
  constexpr auto kWidth = static_cast<std::size_t>(console::kGraphicsWidth);
  const bool all = !indexes_kept_ || whole_window_;
  for (std::size_t row = 0; row < changed_rows_.size(); ++row) {
    const std::uint8_t* now = screen.pixels.data() + row * kWidth;
    std::uint8_t* kept = kept_indexes_.data() + row * kWidth;
    const bool changed = all || std::memcmp(now, kept, kWidth) != 0;
    changed_rows_[row] = changed ? 1 : 0;
    if (changed) std::memcpy(kept, now, kWidth);
  }
  indexes_kept_ = true;
}

// Puts the rows just made, or all of the window, on the display. Runs of rows a little apart go
// as one area, so that a frame takes a few requests rather than one for each run.
bool FramebufferPresenter::Update(bool whole_window, const picture::Rect& picture) {
  areas_.clear();
  const int near = std::max(1, picture.height / kAreasAtMost);
  for (const picture::RowSpan& rows : runs_) {
    if (!areas_.empty() && rows.first - (areas_.back().y + areas_.back().h - picture.y) < near) {
      areas_.back().h = picture.y + rows.end - areas_.back().y;
    } else {
      areas_.push_back({picture.x, picture.y + rows.first, picture.width, rows.end - rows.first});
    }
  }
  if (!sent_) {
    return (whole_window ? SDL_UpdateWindowSurface(window_)
                         : SDL_UpdateWindowSurfaceRects(window_, areas_.data(),
                                                        static_cast<int>(areas_.size()))) == 0;
  }
  // One request: the rows between the areas cost the connection less than a request each.
  SDL_Rect sent{0, 0, surface_->w, surface_->h};
  if (!whole_window) {
    sent = areas_.front();
    sent.h = areas_.back().y + areas_.back().h - sent.y;
  }
  return sent_->Send(sent);
}

}  // namespace

std::unique_ptr<Presenter> MakeFramebufferPresenter(SDL_Window* window, picture::PictureScale scale,
                                                    std::string& why_not) {
  // The window's pixels themselves, not SDL's stand-in for them in an OpenGL texture. SDL reads
  // this once, at the first window surface.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  std::unique_ptr<SentPixels> sent;
  if (SharedMemoryRefused(window)) {
    sent = SentPixels::Of(window);
    if (!sent) {
      why_not = SDL_GetError();
      return nullptr;
    }
  }
  auto presenter = std::make_unique<FramebufferPresenter>(window, scale, std::move(sent));
  if (presenter->Surface() == nullptr) {
    why_not = SDL_GetError();
    return nullptr;
  }
  return presenter;
}

}  // namespace hosts::window
