#include "hosts/window/window_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/screen.h"
#include "hosts/common/system_clock.h"
#include "hosts/window/frame.h"

namespace hosts::window {

namespace {

constexpr const char* kTitle = "Quibel Tanvor";
constexpr int kDefaultRefreshHertz = 60;
// The resizable window starts at the largest whole multiple of 640 x 480 that leaves a margin.
constexpr int kWindowShareOfDesktop = 90;  // percent
constexpr int kEventBatch = 64;

// SDL falls back on drivers that show nothing when there is no display; those count only when
// asked for by name.
bool ShowsSomething(std::string_view driver) {
  if (driver != "offscreen" && driver != "dummy" && driver != "evdev") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  std::string_view names = asked;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    if (name.size() == driver.size() &&
        SDL_strncasecmp(name.data(), driver.data(), driver.size()) == 0) {
      return true;
    }
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
  }
  return false;
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(std::string* why_not) {
  std::unique_ptr<WindowHost> host(new WindowHost);
  std::string why;
  if (!host->Create(why)) {
    host->Close();
    if (why_not != nullptr) *why_not = why;
    return nullptr;
  }
  return host;
}

WindowHost::~WindowHost() { Close(); }

bool WindowHost::Create(std::string& why_not) {
  // The figure cycle never waits for the display.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why_not = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || !ShowsSomething(driver)) {
    why_not = std::string("SDL's video driver '") + (driver ? driver : "") + "' shows nothing";
    return false;
  }
  SDL_DisplayMode desktop{};
  int refresh_hertz = kDefaultRefreshHertz;
  int window_width = console::kGraphicsWidth;
  int window_height = console::kGraphicsHeight;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    if (desktop.refresh_rate > 0) refresh_hertz = desktop.refresh_rate;
    SDL_Rect usable{0, 0, desktop.w, desktop.h};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int factor =
        std::max(1, std::min(usable.w * kWindowShareOfDesktop / 100 / console::kGraphicsWidth,
                             usable.h * kWindowShareOfDesktop / 100 / console::kGraphicsHeight));
    window_width *= factor;
    window_height *= factor;
  }
  refresh_period_ =
      std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / refresh_hertz;
  window_ = SDL_CreateWindow(
      kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width, window_height,
      SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    why_not = SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    why_not = SDL_GetError();
    return false;
  }
  text_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, kTextWidth, kTextHeight);
  if (text_texture_ == nullptr) {
    why_not = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(text_texture_, SDL_ScaleModeNearest);
  // Without this one the title still shows, and entering graphics is the error ending.
  graphics_texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                        console::kGraphicsWidth, console::kGraphicsHeight);
  if (graphics_texture_ == nullptr) {
    Failed("the graphics screen cannot be shown");
  } else {
    SDL_SetTextureScaleMode(graphics_texture_, SDL_ScaleModeNearest);
  }
  SDL_ShowCursor(SDL_DISABLE);
  screen_ = &console::CurrentScreen();
  next_refresh_ = Clock::now();
  return true;
}

void WindowHost::Close() {
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  if (graphics_texture_ != nullptr) SDL_DestroyTexture(graphics_texture_);
  if (text_texture_ != nullptr) SDL_DestroyTexture(text_texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_Quit();
  enlarged_ = graphics_texture_ = text_texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowHost::Failed(const char* what) {
  if (failure_.empty()) failure_ = std::string(what) + ": " + SDL_GetError();
}

void WindowHost::Show(const console::Screen& screen) {
  screen_ = &screen;
  screen_pending_ = true;
  const Clock::time_point now = Clock::now();
  if (now < next_refresh_) return;
  if (stats_.presents > 0) {
    stats_.longest_gap = std::max(stats_.longest_gap, now - (next_refresh_ - refresh_period_));
  }
  // Keep to the display's cadence; after a long stop, start it again from now.
  next_refresh_ += refresh_period_;
  if (next_refresh_ <= now) next_refresh_ = now + refresh_period_;
  Present();
  TakeEvents();
}

void WindowHost::Present() {
  const Clock::time_point start = Clock::now();
  const console::Screen& screen = *screen_;
  const bool graphics =
      screen.mode == console::ScreenMode::kGraphics && graphics_texture_ != nullptr;
  SDL_Texture* source = graphics ? graphics_texture_ : text_texture_;
  const int height = graphics ? console::kGraphicsHeight : kTextHeight;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source, nullptr, &pixels, &pitch) != 0) {
    Failed("SDL_LockTexture");
    return;
  }
  auto* argb = static_cast<std::uint32_t*>(pixels);
  const int pitch_pixels = pitch / static_cast<int>(sizeof(std::uint32_t));
  if (graphics) {
    ComposeGraphicsScreen(screen, argb, pitch_pixels);
  } else {
    ComposeTextScreen(screen, argb, pitch_pixels);
  }
  SDL_UnlockTexture(source);
  if (!DrawPicture(source, console::kGraphicsWidth, height)) return;
  SDL_RenderPresent(renderer_);
  screen_pending_ = false;
  const Clock::time_point end = Clock::now();
  if (stats_.presents++ == 0) stats_.first_present = end;
  stats_.longest_present = std::max(stats_.longest_present, end - start);
  stats_.total_present += end - start;
}

bool WindowHost::DrawPicture(SDL_Texture* source, int width, int height) {
  int output_width = 0;
  int output_height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) != 0) {
    Failed("SDL_GetRendererOutputSize");
    return false;
  }
  const Viewport viewport = FitPicture(output_width, output_height, width, height);
  const SDL_Rect picture{viewport.picture.x, viewport.picture.y, viewport.picture.width,
                         viewport.picture.height};
  SDL_Texture* shown = source;
  if (viewport.NeedsSmoothing(width, height)) {
    const int enlarged_width = viewport.EnlargedWidth(width);
    const int enlarged_height = viewport.EnlargedHeight(height);
    if (enlarged_width == width && enlarged_height == height) {
      SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    } else if (SDL_RenderTargetSupported(renderer_)) {
      if (enlarged_ == nullptr || enlarged_width_ != enlarged_width ||
          enlarged_height_ != enlarged_height) {
        if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      enlarged_width, enlarged_height);
        enlarged_width_ = enlarged_width;
        enlarged_height_ = enlarged_height;
        if (enlarged_ != nullptr) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
      }
      if (enlarged_ != nullptr && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
        SDL_RenderCopy(renderer_, source, nullptr, nullptr);
        shown = enlarged_;
      }
    }
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const bool drawn = picture.w <= 0 || SDL_RenderCopy(renderer_, shown, nullptr, &picture) == 0;
  SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
  if (!drawn) Failed("SDL_RenderCopy");
  return drawn;
}

void WindowHost::TakeEvents() {
  SDL_PumpEvents();
  SDL_Event events[kEventBatch];
  int count = 0;
  while ((count = SDL_PeepEvents(events, kEventBatch, SDL_GETEVENT, SDL_FIRSTEVENT,
                                 SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) Handle(events[i]);
  }
}

void WindowHost::Handle(const SDL_Event& event) {
  switch (translator_.Translate(event, input_)) {
    case WindowAction::kNone:
      break;
    case WindowAction::kToggleFullScreen:
      ToggleFullScreen();
      break;
    case WindowAction::kRedraw:
      screen_pending_ = true;
      break;
  }
}

void WindowHost::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  // SDL keeps the windowed size and position while full-screen, and gives them back.
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    Failed("SDL_SetWindowFullscreen");
    return;
  }
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  screen_pending_ = true;
}

bool WindowHost::WaitForInput(console::InputEvent& event, console::Deadline deadline) {
  using Kind = console::Deadline::Kind;
  for (;;) {
    if (!input_.empty()) {
      event = input_.front();
      input_.pop_front();
      return true;
    }
    if (deadline.kind == Kind::kNow) return false;
    if (screen_pending_) Present();
    int timeout_ms = -1;
    if (deadline.kind == Kind::kTick) {
      const std::int64_t wait = NanosecondsUntilTick(deadline.tick);
      if (wait <= 0) return false;
      timeout_ms = static_cast<int>((wait + 999999) / 1000000);
    }
    SDL_Event arrived;
    if (SDL_WaitEventTimeout(&arrived, timeout_ms) != 0) {
      Handle(arrived);
      TakeEvents();
    }
  }
}

std::uint32_t WindowHost::Ticks() { return SystemTicks(); }

console::TimeOfDay WindowHost::LocalTime() { return LocalTimeOfDay(); }

void WindowHost::Exit(int status) {
  if (screen_pending_ && renderer_ != nullptr) Present();
  Close();
  if (!failure_.empty()) std::fprintf(stderr, "quibel-tanvor: %s\n", failure_.c_str());
  std::exit(status);
}

}  // namespace hosts::window
