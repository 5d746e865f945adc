// What the window needs of X11 itself, where SDL has no call for it. Each does nothing on other
// video drivers. Only the display thread calls these.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>

#include "hosts/picture/viewport.h"

namespace hosts::window {

// Whether the X server that DISPLAY names offers a graphics card's direct rendering (DRI3, DRI2
// or NVIDIA's GLX). Without it, OpenGL there is drawn by the processor.
bool XServerOffersDirectRendering();

// Asks the window manager to map the hidden `window` full-screen from the start. SDL asks only
// once the window is up, so that a framed window would show first. Call right before showing.
void AskFullScreenFromTheStart(SDL_Window* window);

// Asks the window manager, where one runs, to map the hidden full-screen `window`. SDL's own
// showing would wait until the manager has mapped it, and then a tenth of a second longer for
// the manager to move it, which a window mapped full-screen never is; SDL takes the window as
// shown from the map's news in its events. False, with nothing done, where `window` is no X
// window or no manager runs: SDL_ShowWindow is the way there.
bool MapUnderManager(SDL_Window* window);

// After MapUnderManager: waits until the manager has mapped the window, so that a frame drawn
// into it is seen. The news stays for SDL to read.
void AwaitMapped(SDL_Window* window);

// Asks the window manager that runs now to show `window` full-screen, or not; with none running,
// marks the window with the state for the next one to read as it takes the window over.
void AskFullScreen(SDL_Window* window, bool full_screen);

// Takes the window off the screen at once. SDL, closing a full-screen window, first has the window
// manager bring it back to its framed size, which would flash up on the way out.
void Withdraw(SDL_Window* window);

// From now on, what goes wrong with any X server is handed to the host on the thread that met
// it, instead of Xlib ending the process from there. Losing the connection calls `lost`, which
// must not return: Xlib cannot go on. A request the server refused calls `refused` with the
// server's reason, and whether it was refused because the window given to WatchWindow is gone
// (another client destroyed it); the connection goes on, so `refused` returns.
void OnXFailures(void (*lost)(), void (*refused)(const char* reason, bool window_gone));

// The window whose loss OnXFailures's `refused` tells apart.
void WatchWindow(SDL_Window* window);

// Whether the X server of `window` offers shared memory (MIT-SHM) but refuses this process's: so
// does a server for a client on another machine, and for one it reaches through ssh's forwarding.
// SDL's window surface would then end the process. False on other video drivers.
bool SharedMemoryRefused(SDL_Window* window);

// The X window's pixels in this process, sent to the server in requests of their own: what SDL's
// window surface does itself where the server offers no shared memory.
class SentPixels {
 public:
  // Null with SDL's error set where `window` is no X window, or its pixels are of no layout SDL
  // knows.
  static std::unique_ptr<SentPixels> Of(SDL_Window* window);
  SentPixels(const SentPixels&) = delete;
  SentPixels& operator=(const SentPixels&) = delete;
  ~SentPixels();

  // The pixels, as large as the window is now (a new surface after a resize); null with SDL's
  // error set.
  SDL_Surface* Surface();
  // Sends `area` of the surface into the window, once the server has it. False with SDL's
  // error set when the server refused it.
  bool Send(const SDL_Rect& area);

 private:
  struct State;
  explicit SentPixels(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Where a window is on its screen, and its size, as the X server has them.
using Geometry = picture::Rect;

// The window's geometry, when `window` is an X window on a screen that no window manager runs
// on; nullopt otherwise (another video driver, or a manager that places the window).
std::optional<Geometry> UnmanagedGeometry(SDL_Window* window);

// Moves and resizes the X window, and waits until the server has.
void Place(SDL_Window* window, Geometry geometry);

// What the X server shows of a window: whether a window manager runs, whether the window's state
// says full screen, and where the window is on its screen.
struct ShownState {
  bool managed = false;
  bool full_screen = false;
  Geometry at;
};
// Nullopt on other video drivers.
std::optional<ShownState> ShownStateOf(SDL_Window* window);

// The display thread's wait on an X server, in place of SDL's. SDL wakes a waiting thread with a
// message to the window, sent on a connection of its own: when the window is destroyed before the
// server has the message, the server refuses it, and the run ends with an error. Here the other
// threads wake the display thread through a descriptor instead. The wait also hears, on a
// connection of its own, when a window manager starts, ends or is replaced, and when one takes
// the window over: the new one knows nothing of the state the window asked for.
class XWait {
 public:
  // For `window`, woken when `wake` (an eventfd) is readable; null on other video drivers, or
  // where the server cannot be watched.
  static std::unique_ptr<XWait> For(SDL_Window* window, int wake);
  XWait(const XWait&) = delete;
  XWait& operator=(const XWait&) = delete;
  ~XWait();

  // Waits until X has events for SDL, a wake-up came or `timeout_ms` passed (negative: no end).
  // True when a window manager may have come, gone or taken the window over since the last wait.
  bool Wait(int timeout_ms);

 private:
  struct State;
  explicit XWait(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace hosts::window
