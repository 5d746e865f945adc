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

void (*connection_lost)() = nullptr;

// Xlib's own handler ends the process from whichever thread met the loss, while the others go
// on using what the exit then destroys; this one hands the loss over instead.
int OnIoError(Display*) {
  connection_lost();
  return 0;  // never reached
}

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

void OnConnectionLost(void (*lost)()) {
  connection_lost = lost;
  XSetIOErrorHandler(OnIoError);
}

std::optional<Geometry> UnmanagedGeometry(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return std::nullopt;
  // A window manager is the one client that redirects the changes of the root's children.
  XWindowAttributes root{};
  if (XGetWindowAttributes(x.display, attributes.root, &root) == 0 ||
      (root.all_event_masks & SubstructureRedirectMask) != 0) {
    return std::nullopt;
  }
  Geometry geometry{0, 0, attributes.width, attributes.height};
  Window child = 0;
  XTranslateCoordinates(x.display, x.window, attributes.root, 0, 0, &geometry.x, &geometry.y,
                        &child);
  return geometry;
}

void Place(SDL_Window* window, Geometry geometry) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  XMoveResizeWindow(x.display, x.window, geometry.x, geometry.y,
                    static_cast<unsigned>(geometry.width), static_cast<unsigned>(geometry.height));
  // Done by the server before the next frame is drawn, which is then drawn to the new size.
  XSync(x.display, False);
}

}  // namespace hosts::window
