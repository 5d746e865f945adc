#include "hosts/window/x11_window.h"

#include <SDL_syswm.h>

#include <initializer_list>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

namespace hosts::window {

namespace {

struct XWindow {
  Display* display = nullptr;
  Window window = 0;
};

XWindow XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return {};
  }
  return {info.info.x11.display, info.info.x11.window};
}

}  // namespace

bool XServerOffersDirectRendering() {
  Display* display = XOpenDisplay(nullptr);
  // Not known: OpenGL is asked instead.
  if (display == nullptr) return true;
  bool offered = false;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    offered = offered || XQueryExtension(display, extension, &opcode, &first_event, &first_error);
  }
  XCloseDisplay(display);
  return offered;
}

void AskFullScreenFromTheStart(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  // The window manager reads the state a window is mapped with.
  Atom full_screen = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&full_screen), 1);
  XFlush(x.display);
}

void Withdraw(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  XWithdrawWindow(x.display, x.window, DefaultScreen(x.display));
  XSync(x.display, False);
}

}  // namespace hosts::window
