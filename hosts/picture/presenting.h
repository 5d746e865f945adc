// How a host that shows pixels gets them onto the display: by which path.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts::picture {

// SDL's renderer, which is OpenGL on a graphics card; or pixels put straight into the window (on
// X11, shared-memory images the server copies), enlarged by the processor.
enum class PresentPath : std::uint8_t { kRenderer, kFramebuffer };

// What the machine has, as far as the path depends on it.
struct DisplayFacts {
  // The user's choice, in SDL's terms (SDL_FRAMEBUFFER_ACCELERATION), or nullptr.
  const char* acceleration_asked = nullptr;
  // The video driver can put pixels into a window without OpenGL.
  bool has_framebuffer = false;
  // The display server offers a graphics card's direct rendering (on X11, DRI2, DRI3 or
  // NVIDIA's GLX): without it, OpenGL is drawn by the processor.
  bool has_direct_rendering = true;
};

// The path, where it is known before OpenGL is started; nullopt when OpenGL must be asked which
// renderer it is (PathForRenderer).
std::optional<PresentPath> PathBeforeOpenGl(const DisplayFacts& facts);

// The path once OpenGL has named its renderer (GL_RENDERER).
PresentPath PathForRenderer(const DisplayFacts& facts, std::string_view gl_renderer);

// Whether an OpenGL renderer by that name is a rasteriser on the processor (Mesa's llvmpipe,
// softpipe or swrast), which enlarges a picture more slowly than plain code does.
bool IsSoftwareRasteriser(std::string_view gl_renderer);

}  // namespace hosts::picture
