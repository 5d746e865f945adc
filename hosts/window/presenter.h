// Putting the console's screens into the window: through SDL's renderer (OpenGL on a graphics
// card), or into the window's own pixels, enlarged here, where OpenGL would be drawn by the
// processor anyway and costs more than plain code. Display thread only.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "console/screen.h"
#include "hosts/picture/viewport.h"

namespace hosts::window {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // The path, for the figures: SDL's renderer's name, or "framebuffer" ("framebuffer sent"
  // where the pixels go to the X server without shared memory).
  virtual std::string name() const = 0;
  // Whether the graphics screen can be shown; without it the title still can.
  virtual bool ShowsGraphics() const = 0;
  // Makes what both screens need at the output's present size (textures, scaling tables), so
  // that the first frame of either costs no more than later ones. Null, or what failed with
  // SDL's reason in SDL_GetError.
  virtual const char* Prepare() = 0;
  // The output was resized or uncovered: the next present prepares again and draws it all.
  virtual void OutputChanged() = 0;
  // Puts `screen` on the display. Null, or what failed.
  virtual const char* Present(const console::Screen& screen) = 0;
};

// Through OpenGL on a window made for it, the picture scaled as `scale` says: OpenGL itself with
// the colour indexes uploaded and the palette in a shader, or else (and where SDL_RENDER_DRIVER
// names one) SDL's renderer. Null with SDL's reason.
std::unique_ptr<Presenter> MakeRendererPresenter(SDL_Window* window, picture::PictureScale scale,
                                                 std::string& why_not);

// OpenGL itself: null where the window is not made for OpenGL or OpenGL has no shaders.
std::unique_ptr<Presenter> MakeShaderPresenter(SDL_Window* window, picture::PictureScale scale);

// GL_RENDERER of the OpenGL context current on this thread (the renderer's, just made), or
// empty when there is none.
std::string CurrentGlRenderer();

// Into the window's pixels. Null with SDL's reason.
std::unique_ptr<Presenter> MakeFramebufferPresenter(SDL_Window* window, picture::PictureScale scale,
                                                    std::string& why_not);

}  // namespace hosts::window
