// SDL's renderer: each screen a streaming texture, enlarged by whole factors into a target
// texture without filtering, then smoothed to the picture's size by the card's linear filter.
#include <SDL_opengl.h>

#include <cstdint>
#include <initializer_list>

#include "hosts/picture/frame.h"
#include "hosts/picture/viewport.h"
#include "hosts/window/presenter.h"

namespace hosts::window {

namespace {

class RendererPresenter : public Presenter {
 public:
  RendererPresenter(SDL_Renderer* renderer, picture::PictureScale scale)
      : renderer_(renderer), scale_(scale) {}
  ~RendererPresenter() override;

  bool Open(std::string& why_not);
  std::string name() const override;
  bool ShowsGraphics() const override { return graphics_.texture != nullptr; }
  const char* Prepare() override;
  void OutputChanged() override { prepared_ = false; }
  const char* Present(const console::Screen& screen) override;

 private:
  // One screen: its texture and the whole-factor enlargement that is smoothed from.
  struct Source {
    int width = 0;
    int height = 0;
    SDL_Texture* texture = nullptr;
    SDL_Texture* enlarged = nullptr;
    int enlarged_width = 0;
    int enlarged_height = 0;
  };
  const char* PrepareSource(Source& source, int output_width, int output_height);
  const char* Draw(Source& source, int output_width, int output_height);

  SDL_Renderer* renderer_;
  picture::PictureScale scale_;
  Source text_{picture::kTextWidth, picture::kTextHeight};
  Source graphics_{console::kGraphicsWidth, console::kGraphicsHeight};
  bool prepared_ = false;
  int prepared_width_ = 0;
  int prepared_height_ = 0;
};

RendererPresenter::~RendererPresenter() {
  for (Source* source : {&text_, &graphics_}) {
    if (source->enlarged != nullptr) SDL_DestroyTexture(source->enlarged);
    if (source->texture != nullptr) SDL_DestroyTexture(source->texture);
  }
  SDL_DestroyRenderer(renderer_);
}

bool RendererPresenter::Open(std::string& why_not) {
  for (Source* source : {&text_, &graphics_}) {
    source->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, source->width, source->height);
    if (source->texture != nullptr) SDL_SetTextureScaleMode(source->texture, SDL_ScaleModeNearest);
  }
  // Without the graphics screen's texture the title still shows.
  if (text_.texture == nullptr) {
    why_not = SDL_GetError();
    return false;
  }
  return true;
}

std::string RendererPresenter::name() const {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

const char* RendererPresenter::Prepare() {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return "SDL_GetRendererOutputSize";
  }
  for (Source* source : {&text_, &graphics_}) {
    if (source->texture == nullptr) continue;
    if (const char* failed = PrepareSource(*source, width, height)) return failed;
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  prepared_ = true;
  prepared_width_ = width;
  prepared_height_ = height;
  return nullptr;
}

// Makes the screen's enlargement for the output's size, and draws through it once: a target's
// first use costs the renderer more (memory, programs) than a frame.
const char* RendererPresenter::PrepareSource(Source& source, int output_width, int output_height) {
  const picture::Viewport viewport =
      picture::FitPicture(output_width, output_height, source.width, source.height, scale_);
  const int width = viewport.EnlargedWidth(source.width);
  const int height = viewport.EnlargedHeight(source.height);
  const bool wanted = viewport.NeedsSmoothing(source.width, source.height) &&
                      (width != source.width || height != source.height) &&
                      SDL_RenderTargetSupported(renderer_);
  if (source.enlarged != nullptr &&
      (!wanted || source.enlarged_width != width || source.enlarged_height != height)) {
    SDL_DestroyTexture(source.enlarged);
    source.enlarged = nullptr;
  }
  if (wanted && source.enlarged == nullptr) {
    source.enlarged = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, width, height);
    // Without it, the screen's texture is sampled nearest.
    if (source.enlarged == nullptr) return nullptr;
    SDL_SetTextureScaleMode(source.enlarged, SDL_ScaleModeLinear);
    source.enlarged_width = width;
    source.enlarged_height = height;
  }
  if (source.enlarged != nullptr && SDL_SetRenderTarget(renderer_, source.enlarged) == 0) {
    SDL_RenderCopy(renderer_, source.texture, nullptr, nullptr);
  }
  return nullptr;
}

const char* RendererPresenter::Present(const console::Screen& screen) {
  const bool graphics = screen.mode == console::ScreenMode::kGraphics && ShowsGraphics();
  Source& source = graphics ? graphics_ : text_;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source.texture, nullptr, &pixels, &pitch) != 0) return "SDL_LockTexture";
  auto* argb = static_cast<std::uint32_t*>(pixels);
  const int pitch_pixels = pitch / static_cast<int>(sizeof(std::uint32_t));
  if (graphics) {
    picture::ComposeGraphicsScreen(screen, argb, pitch_pixels);
  } else {
    picture::ComposeTextScreen(screen, argb, pitch_pixels);
  }
  SDL_UnlockTexture(source.texture);
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return "SDL_GetRendererOutputSize";
  }
  if (!prepared_ || width != prepared_width_ || height != prepared_height_) {
    if (const char* failed = Prepare()) return failed;
  }
  if (const char* failed = Draw(source, width, height)) return failed;
  SDL_RenderPresent(renderer_);
  return nullptr;
}

const char* RendererPresenter::Draw(Source& source, int output_width, int output_height) {
  const picture::Viewport viewport =
      picture::FitPicture(output_width, output_height, source.width, source.height, scale_);
  const SDL_Rect picture{viewport.picture.x, viewport.picture.y, viewport.picture.width,
                         viewport.picture.height};
  SDL_Texture* shown = source.texture;
  // Where no whole enlargement fits either way, the screen's own texture is sampled nearest.
  if (source.enlarged != nullptr && SDL_SetRenderTarget(renderer_, source.enlarged) == 0) {
    SDL_RenderCopy(renderer_, source.texture, nullptr, nullptr);
    shown = source.enlarged;
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const bool drawn = picture.w <= 0 || SDL_RenderCopy(renderer_, shown, nullptr, &picture) == 0;
  return drawn ? nullptr : "SDL_RenderCopy";
}

}  // namespace

std::unique_ptr<Presenter> MakeRendererPresenter(SDL_Window* window, picture::PictureScale scale,
                                                 std::string& why_not) {
  // A renderer the user names is SDL's to make.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr) {
    if (std::unique_ptr<Presenter> shader = MakeShaderPresenter(window, scale)) return shader;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    why_not = SDL_GetError();
    return nullptr;
  }
  auto presenter = std::make_unique<RendererPresenter>(renderer, scale);
  if (!presenter->Open(why_not)) return nullptr;
  return presenter;
}

std::string CurrentGlRenderer() {
  if (SDL_GL_GetCurrentContext() == nullptr) return "";
  using GetString = const GLubyte* (*)(GLenum);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return "";
  const GLubyte* name = get_string(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace hosts::window
