// The window's own pixels (SDL's window surface, without OpenGL): each screen enlarged by the
// picture library straight into the surface (the drawing from its colour indexes, text composed
// first), and only the picture handed to the display. Where the X server refuses the shared
// memory that SDL's surface would use, the pixels are this host's and sent to the server by it.
#include <cstdint>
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

  bool Update(const SDL_Rect* area);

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
  // Black bars, and every page of the surface touched before the first frame.
  if (SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0) {
    return "SDL_FillRect";
  }
  prepared_ = true;
  whole_window_ = true;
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
  // The drawing goes from its colour indexes straight into the window; only text (the title, a
  // message at an ending) is composed first.
  const bool indexed = graphics && !picture::HasGraphicsText(screen);
  if (!graphics) {
    picture::ComposeTextScreen(screen, source.pixels.data(), source.width);
  } else if (!indexed) {
    picture::ComposeGraphicsScreen(screen, source.pixels.data(), source.width);
  }
  const auto scale = [&](std::uint32_t* out, int out_pitch) {
    if (indexed) {
      source.scaler.ScaleIndexed(screen.pixels.data(), console::kGraphicsWidth,
                                 picture::kPaletteArgb, out, out_pitch);
    } else {
      source.scaler.Scale(source.pixels.data(), source.width, out, out_pitch);
    }
  };
  const picture::Rect& picture = source.scaler.viewport().picture;
  if (picture.width > 0 && picture.height > 0) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return "SDL_LockSurface";
    auto* origin = static_cast<std::uint8_t*>(surface_->pixels) +
                   static_cast<std::ptrdiff_t>(picture.y) * surface_->pitch +
                   static_cast<std::ptrdiff_t>(picture.x) * surface_->format->BytesPerPixel;
    bool converted = true;
    if (TakesArgbAsIs(*surface_)) {
      scale(reinterpret_cast<std::uint32_t*>(origin),
            surface_->pitch / static_cast<int>(sizeof(std::uint32_t)));
    } else {
      scale(converted_.data(), picture.width);
      converted = SDL_ConvertPixels(picture.width, picture.height, SDL_PIXELFORMAT_ARGB8888,
                                    converted_.data(),
                                    picture.width * static_cast<int>(sizeof(std::uint32_t)),
                                    surface_->format->format, origin, surface_->pitch) == 0;
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (!converted) return "SDL_ConvertPixels";
  }
  const SDL_Rect changed{picture.x, picture.y, picture.width, picture.height};
  if (!Update(whole_window_ || changed.w <= 0 ? nullptr : &changed)) {
    return "SDL_UpdateWindowSurface";
  }
  whole_window_ = false;
  return nullptr;
}

// Puts `area` of the pixels, or all of them, on the display.
bool FramebufferPresenter::Update(const SDL_Rect* area) {
  if (!sent_) {
    return (area == nullptr ? SDL_UpdateWindowSurface(window_)
                            : SDL_UpdateWindowSurfaceRects(window_, area, 1)) == 0;
  }
  const SDL_Rect whole{0, 0, surface_->w, surface_->h};
  return sent_->Send(area == nullptr ? whole : *area);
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
