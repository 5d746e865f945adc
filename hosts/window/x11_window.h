// What the window needs of X11 itself, where SDL has no call for it. Each does nothing on other
// video drivers. Only the display thread calls these.
#pragma once

#include <SDL.h>

#include <optional>

#include "hosts/picture/viewport.h"

namespace hosts::window {

// Whether the X server that DISPLAY names offers a graphics card's direct rendering (DRI3, DRI2
// or NVIDIA's GLX). Without it, OpenGL there is drawn by the processor.
bool XServerOffersDirectRendering();

// Asks the window manager to map the hidden `window` full-screen from the start. SDL asks only
// once the window is up, so that a framed window would show first. Call right before showing.
void AskFullScreenFromTheStart(SDL_Window* window);

// Takes the window off the screen at once. SDL, closing a full-screen window, first has the window
// manager bring it back to its framed size, which would flash up on the way out.
void Withdraw(SDL_Window* window);

// From now on, losing the connection to any X server calls `lost` on the thread that met the
// loss, instead of ending the process from there. `lost` must not return: Xlib cannot go on.
void OnConnectionLost(void (*lost)());

// Where a window is on its screen, and its size, as the X server has them.
using Geometry = picture::Rect;

// The window's geometry, when `window` is an X window on a screen that no window manager runs
// on; nullopt otherwise (another video driver, or a manager that places the window).
std::optional<Geometry> UnmanagedGeometry(SDL_Window* window);

// Moves and resizes the X window, and waits until the server has.
void Place(SDL_Window* window, Geometry geometry);

}  // namespace hosts::window
