// OpenGL itself, where it runs on a graphics card: each frame uploads the screen's colour indexes,
// one byte a pixel, and one draw makes the whole picture, the palette a texture and the smoothing
// in the shader. The shader reads each output pixel's two source columns and rows, and their
// weights, from textures made by the picture library's scaler for the output's size, and mixes as
// the processor's path mixes: the same picture, pixel for pixel.

// The calls' declarations, for their types.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "hosts/picture/frame.h"
#include "hosts/picture/scaler.h"
#include "hosts/picture/viewport.h"
#include "hosts/window/presenter.h"

namespace hosts::window {

namespace {

// Texture units.
constexpr GLint kIndexUnit = 0;
constexpr GLint kPaletteUnit = 1;
constexpr GLint kColumnUnit = 2;
constexpr GLint kRowUnit = 3;

constexpr const char* kVertexShader = R"(
attribute vec2 corner;
void main() { gl_Position = vec4(corner, 0.0, 1.0); }
)";

// Values are whole numbers from 0 to 255 throughout, as the processor's path keeps them, so that
// every rounding is the same as there.
constexpr const char* kFragmentShader = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D indexes;
uniform sampler2D palette;
uniform sampler2D columns;
uniform sampler2D rows;
uniform vec2 source_size;
uniform vec2 picture_size;
uniform vec2 origin;

float byte(float level) { return floor(level * 255.0 + 0.5); }

// A tap: the first source pixel, and the next one's weight in 256ths.
vec2 tap(sampler2D taps, float at, float length) {
  vec4 texel = texture2D(taps, vec2(at / length, 0.5));
  return vec2(byte(texel.r) + 256.0 * byte(texel.g), byte(texel.b));
}

vec3 colour(float x, float y) {
  float index = mod(byte(texture2D(indexes, vec2(x + 0.5, y + 0.5) / source_size).r), 16.0);
  vec3 level = texture2D(palette, vec2((index + 0.5) / 16.0, 0.5)).rgb;
  return vec3(byte(level.r), byte(level.g), byte(level.b));
}

vec3 mixed(vec3 first, vec3 second, float weight) {
  return floor((first * (256.0 - weight) + second * weight + 128.0) / 256.0);
}

void main() {
  vec2 at = vec2(gl_FragCoord.x - origin.x, origin.y - gl_FragCoord.y);
  vec2 across = tap(columns, at.x, picture_size.x);
  vec2 down = tap(rows, at.y, picture_size.y);
  float right = min(across.x + 1.0, source_size.x - 1.0);
  float below = min(down.x + 1.0, source_size.y - 1.0);
  vec3 upper = mixed(colour(across.x, down.x), colour(right, down.x), across.y);
  vec3 lower = mixed(colour(across.x, below), colour(right, below), across.y);
  gl_FragColor = vec4(mixed(upper, lower, down.y) / 255.0, 1.0);
}
)";

// The OpenGL calls used, looked up through SDL: the program links no OpenGL library itself, and
// takes only the calls' types from the headers.
#define QUIBEL_GL_CALLS(CALL)                                                                      \
  CALL(ActiveTexture)                                                                              \
  CALL(AttachShader)                                                                               \
  CALL(BindAttribLocation)                                                                         \
  CALL(BindTexture) CALL(Clear) CALL(ClearColor) CALL(CompileShader) CALL(CreateProgram)           \
      CALL(CreateShader) CALL(DeleteProgram) CALL(DeleteShader) CALL(DeleteTextures) CALL(Disable) \
          CALL(DrawArrays) CALL(EnableVertexAttribArray) CALL(GenTextures) CALL(GetError)          \
              CALL(GetProgramiv) CALL(GetShaderiv) CALL(GetUniformLocation) CALL(LinkProgram)      \
                  CALL(PixelStorei) CALL(ShaderSource) CALL(TexImage2D) CALL(TexParameteri)        \
                      CALL(TexSubImage2D) CALL(Uniform1i) CALL(Uniform2f) CALL(UseProgram)         \
                          CALL(VertexAttribPointer) CALL(Viewport)

struct Gl {
#define QUIBEL_GL_POINTER(name) decltype(&::gl##name) name = nullptr;
  QUIBEL_GL_CALLS(QUIBEL_GL_POINTER)
#undef QUIBEL_GL_POINTER

  // False when any is missing (OpenGL before 2.0).
  bool Load() {
    bool all = true;
#define QUIBEL_GL_LOAD(name)                                                  \
  name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name)); \
  all = all && name != nullptr;
    QUIBEL_GL_CALLS(QUIBEL_GL_LOAD)
#undef QUIBEL_GL_LOAD
    return all;
  }
};

class ShaderPresenter : public Presenter {
 public:
  ShaderPresenter(SDL_Window* window, picture::PictureScale scale)
      : window_(window), scale_(scale) {}
  ~ShaderPresenter() override;

  bool Open();
  std::string name() const override { return "opengl indexed"; }
  bool ShowsGraphics() const override { return true; }
  const char* Prepare() override;
  void OutputChanged() override { prepared_ = false; }
  const char* Present(const console::Screen& screen) override;

 private:
  // One screen: its indexes' texture, and the taps of its picture at the output's size.
  struct Source {
    int width = 0;
    int height = 0;
    GLuint indexes = 0;
    GLuint columns = 0;
    GLuint rows = 0;
    picture::Viewport viewport;
  };

  GLuint Compile(GLenum kind, const char* text);
  GLuint MakeTexture(GLint filter);
  void UploadTaps(GLuint texture, const std::vector<picture::Tap>& taps);

  SDL_Window* window_;
  picture::PictureScale scale_;
  SDL_GLContext context_ = nullptr;
  Gl gl_{};
  GLuint program_ = 0;
  GLuint palette_ = 0;
  GLint source_size_ = -1, picture_size_ = -1, origin_ = -1;
  Source text_{picture::kTextWidth, picture::kTextHeight, 0, 0, 0, {}};
  Source graphics_{console::kGraphicsWidth, console::kGraphicsHeight, 0, 0, 0, {}};
  bool prepared_ = false;
  int width_ = 0;
  int height_ = 0;
};

ShaderPresenter::~ShaderPresenter() {
  if (context_ == nullptr) return;
  SDL_GL_MakeCurrent(window_, context_);
  if (gl_.DeleteTextures != nullptr) {
    for (const Source* source : {&text_, &graphics_}) {
      for (GLuint texture : {source->indexes, source->columns, source->rows}) {
        if (texture != 0) gl_.DeleteTextures(1, &texture);
      }
    }
    if (palette_ != 0) gl_.DeleteTextures(1, &palette_);
  }
  if (program_ != 0) gl_.DeleteProgram(program_);
  SDL_GL_DeleteContext(context_);
}

GLuint ShaderPresenter::Compile(GLenum kind, const char* text) {
  const GLuint shader = gl_.CreateShader(kind);
  if (shader == 0) return 0;
  gl_.ShaderSource(shader, 1, &text, nullptr);
  gl_.CompileShader(shader);
  GLint compiled = GL_FALSE;
  gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    gl_.DeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint ShaderPresenter::MakeTexture(GLint filter) {
  GLuint texture = 0;
  gl_.GenTextures(1, &texture);
  gl_.BindTexture(GL_TEXTURE_2D, texture);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

bool ShaderPresenter::Open() {
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) return false;
  // The figure cycle never waits for the display, nor does the display thread for a refresh.
  SDL_GL_SetSwapInterval(0);
  if (!gl_.Load()) return false;
  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (vertex != 0 && fragment != 0) {
    program_ = gl_.CreateProgram();
    gl_.AttachShader(program_, vertex);
    gl_.AttachShader(program_, fragment);
    gl_.BindAttribLocation(program_, 0, "corner");
    gl_.LinkProgram(program_);
  }
  if (vertex != 0) gl_.DeleteShader(vertex);
  if (fragment != 0) gl_.DeleteShader(fragment);
  GLint linked = GL_FALSE;
  if (program_ != 0) gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return false;
  gl_.UseProgram(program_);
  const std::array<std::pair<const char*, GLint>, 4> units = {{{"indexes", kIndexUnit},
                                                               {"palette", kPaletteUnit},
                                                               {"columns", kColumnUnit},
                                                               {"rows", kRowUnit}}};
  for (const auto& [sampler, unit] : units) {
    gl_.Uniform1i(gl_.GetUniformLocation(program_, sampler), unit);
  }
  source_size_ = gl_.GetUniformLocation(program_, "source_size");
  picture_size_ = gl_.GetUniformLocation(program_, "picture_size");
  origin_ = gl_.GetUniformLocation(program_, "origin");
  gl_.Disable(GL_BLEND);
  gl_.Disable(GL_DEPTH_TEST);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // The palette, once: it never changes.
  gl_.ActiveTexture(GL_TEXTURE0 + kPaletteUnit);
  palette_ = MakeTexture(GL_NEAREST);
  std::array<std::uint8_t, 16 * 4> levels{};
  for (std::size_t i = 0; i < picture::kPaletteArgb.size(); ++i) {
    const std::uint32_t argb = picture::kPaletteArgb[i];
    levels[i * 4 + 0] = static_cast<std::uint8_t>(argb >> 16);
    levels[i * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
    levels[i * 4 + 2] = static_cast<std::uint8_t>(argb);
    levels[i * 4 + 3] = 0xFF;
  }
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels.data());
  gl_.ActiveTexture(GL_TEXTURE0 + kIndexUnit);
  for (Source* source : {&text_, &graphics_}) {
    source->indexes = MakeTexture(GL_NEAREST);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, source->width, source->height, 0, GL_LUMINANCE,
                   GL_UNSIGNED_BYTE, nullptr);
    source->columns = MakeTexture(GL_NEAREST);
    source->rows = MakeTexture(GL_NEAREST);
  }
  return gl_.GetError() == GL_NO_ERROR;
}

// Each tap as a texel: its first source pixel in red and green (low and high byte), the second's
// weight in blue.
void ShaderPresenter::UploadTaps(GLuint texture, const std::vector<picture::Tap>& taps) {
  std::vector<std::uint8_t> texels(taps.size() * 4);
  for (std::size_t i = 0; i < taps.size(); ++i) {
    texels[i * 4 + 0] = static_cast<std::uint8_t>(taps[i].first & 0xFF);
    texels[i * 4 + 1] = static_cast<std::uint8_t>(taps[i].first >> 8);
    texels[i * 4 + 2] = static_cast<std::uint8_t>(taps[i].weight);
    texels[i * 4 + 3] = 0xFF;
  }
  gl_.BindTexture(GL_TEXTURE_2D, texture);
  gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(taps.size()), 1, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
}

const char* ShaderPresenter::Prepare() {
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  gl_.ActiveTexture(GL_TEXTURE0 + kColumnUnit);
  for (Source* source : {&text_, &graphics_}) {
    source->viewport = picture::FitPicture(width_, height_, source->width, source->height, scale_);
    const picture::PictureTaps taps =
        picture::TapsFor(source->width, source->height, source->viewport);
    UploadTaps(source->columns, taps.columns);
    UploadTaps(source->rows, taps.rows);
  }
  gl_.ActiveTexture(GL_TEXTURE0 + kIndexUnit);
  gl_.Viewport(0, 0, width_, height_);
  gl_.ClearColor(0, 0, 0, 1);
  prepared_ = gl_.GetError() == GL_NO_ERROR;
  return prepared_ ? nullptr : "OpenGL";
}

const char* ShaderPresenter::Present(const console::Screen& screen) {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  if (!prepared_ || width != width_ || height != height_) {
    if (const char* failed = Prepare()) return failed;
  }
  const bool graphics = screen.mode == console::ScreenMode::kGraphics;
  Source& source = graphics ? graphics_ : text_;
  gl_.BindTexture(GL_TEXTURE_2D, source.indexes);
  if (graphics && !picture::HasGraphicsText(screen)) {
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, source.width, source.height, GL_LUMINANCE,
                      GL_UNSIGNED_BYTE, screen.pixels.data());
  } else {
    // Text (the title, a message at an ending) is composed as colour indexes first.
    const picture::IndexedPicture composed = picture::ComposeIndexed(screen);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, source.width, source.height, GL_LUMINANCE,
                      GL_UNSIGNED_BYTE, composed.pixels.data());
  }
  gl_.Clear(GL_COLOR_BUFFER_BIT);
  const picture::Rect& picture = source.viewport.picture;
  if (picture.width > 0 && picture.height > 0) {
    gl_.ActiveTexture(GL_TEXTURE0 + kColumnUnit);
    gl_.BindTexture(GL_TEXTURE_2D, source.columns);
    gl_.ActiveTexture(GL_TEXTURE0 + kRowUnit);
    gl_.BindTexture(GL_TEXTURE_2D, source.rows);
    gl_.ActiveTexture(GL_TEXTURE0 + kIndexUnit);
    gl_.Uniform2f(source_size_, static_cast<GLfloat>(source.width),
                  static_cast<GLfloat>(source.height));
    gl_.Uniform2f(picture_size_, static_cast<GLfloat>(picture.width),
                  static_cast<GLfloat>(picture.height));
    // The picture's top left in OpenGL's window coordinates, which count up from the bottom.
    gl_.Uniform2f(origin_, static_cast<GLfloat>(picture.x),
                  static_cast<GLfloat>(height_ - picture.y));
    // The picture's corners, from the output's: one quad over the picture alone.
    const auto across = [&](int x) { return 2.0F * static_cast<GLfloat>(x) / width_ - 1.0F; };
    const auto down = [&](int y) { return 1.0F - 2.0F * static_cast<GLfloat>(y) / height_; };
    const GLfloat left = across(picture.x), right = across(picture.x + picture.width);
    const GLfloat top = down(picture.y), bottom = down(picture.y + picture.height);
    const std::array<GLfloat, 8> corners = {left, bottom, right, bottom, left, top, right, top};
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  SDL_GL_SwapWindow(window_);
  return gl_.GetError() == GL_NO_ERROR ? nullptr : "OpenGL";
}

}  // namespace

std::unique_ptr<Presenter> MakeShaderPresenter(SDL_Window* window, picture::PictureScale scale) {
  auto presenter = std::make_unique<ShaderPresenter>(window, scale);
  if (!presenter->Open()) return nullptr;
  return presenter;
}

}  // namespace hosts::window
