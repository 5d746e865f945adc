// How a host that shows pixels gets them onto the display: by which path, and how often.
#pragma once

#include <chrono>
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

// How often frames are handed to the display. Twice a refresh while a present takes at most half
// a refresh, so that a frame presented during the next half-refresh of drawing is on the display
// within one refresh of being drawn; once a refresh when presents take longer, since the second
// frame would only keep a processor busy without being seen sooner. Presents are judged by a
// running average, so that one slow present (the first, a resize) changes nothing.
class HandOverPace {
 public:
  using Duration = std::chrono::nanoseconds;

  explicit HandOverPace(Duration refresh) : refresh_(refresh) {}

  // Counts one present's duration in.
  void Presented(Duration took);
  Duration period() const { return once_a_refresh_ ? refresh_ : refresh_ / 2; }
  Duration average_present() const { return average_; }

 private:
  Duration refresh_;
  Duration average_{};
  bool once_a_refresh_ = false;
};

}  // namespace hosts::picture
