// What the window needs of X11 itself, where SDL has no call for it. Each does nothing on other
// video drivers.
#pragma once

#include <SDL.h>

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

}  // namespace hosts::window
