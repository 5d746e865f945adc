#include "hosts/window/x11_window.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
// clang-format on

namespace hosts::window {

namespace {

struct XWindow {
  Display* display = nullptr;
  Window window = 0;
};

void (*connection_lost)() = nullptr;
void (*request_refused)(const char* reason, bool window_gone) = nullptr;
Window watched_window = 0;

// Xlib's own handler ends the process from whichever thread met the loss, while the others go
// on using what the exit then destroys; this one hands the loss over instead.
int OnIoError(Display*) {
  connection_lost();
  return 0;  // never reached
}

// The latest error any X server sent, so that a caller can tell whether its own requests failed.
// Only the display thread uses Xlib.
struct LatestError {
  Display* display = nullptr;
  unsigned long serial = 0;
} latest_error;

void Note(Display* display, const XErrorEvent& error) { latest_error = {display, error.serial}; }

// Whether a request sent to `display` from serial `first` on failed.
bool FailedSince(Display* display, unsigned long first) {
  return latest_error.display == display && latest_error.serial >= first;
}

// The server's reason, as Xlib's own handler would print it, in one line.
std::string Describe(Display* display, const XErrorEvent& error) {
  char reason[256] = "";
  XGetErrorText(display, error.error_code, reason, sizeof reason);
  const std::string major = std::to_string(error.request_code);
  char request[128] = "";
  // Core requests have names in Xlib's error database; an extension's are numbered.
  if (error.request_code < 128) {
    XGetErrorDatabaseText(display, "XRequest", major.c_str(), "", request, sizeof request);
  }
  std::string described =
      std::string(reason) + " in request " + major + "." + std::to_string(error.minor_code);
  if (request[0] != '\0') described += std::string(" (") + request + ")";
  return described;
}

// Xlib's own handler prints the error and ends the process with status 1, from whichever thread
// met it; an error leaves the connection usable, so this one only tells the host.
int OnXError(Display* display, XErrorEvent* error) {
  Note(display, *error);
  const bool window_gone = (error->error_code == BadWindow || error->error_code == BadDrawable) &&
                           watched_window != 0 && error->resourceid == watched_window;
  if (request_refused != nullptr) request_refused(Describe(display, *error).c_str(), window_gone);
  return 0;
}

// For requests whose failure is an answer, not a fault.
int NoteXError(Display* display, XErrorEvent* error) {
  Note(display, *error);
  return 0;
}

// Whether the root shows that no window manager runs: a manager is the one client that
// redirects the changes of the root's children.
bool NoManagerRuns(Display* display, Window root) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, root, &attributes) != 0 &&
         (attributes.all_event_masks & SubstructureRedirectMask) == 0;
}

Bool IsMapOf(Display*, XEvent* event, XPointer window) {
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

XWindow XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return {};
  }
  return {info.info.x11.display, info.info.x11.window};
}

// The state a window manager reads as it takes the window over: a window is mapped with it, and
// while no manager runs, it is the window's own to set.
void MarkFullScreen(const XWindow& x, bool full_screen) {
  Atom state = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&state), full_screen ? 1 : 0);
  XFlush(x.display);
}

std::optional<Geometry> GeometryOf(const XWindow& x) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return std::nullopt;
  Geometry geometry{0, 0, attributes.width, attributes.height};
  Window child = 0;
  XTranslateCoordinates(x.display, x.window, attributes.root, 0, 0, &geometry.x, &geometry.y,
                        &child);
  return geometry;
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
  if (x.display != nullptr) MarkFullScreen(x, true);
}

void AskFullScreen(SDL_Window* window, bool full_screen) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  if (NoManagerRuns(x.display, DefaultRootWindow(x.display))) {
    MarkFullScreen(x, full_screen);
    return;
  }
  // As the window managers' protocol has it: a message to the root window, from an application.
  constexpr long kRemove = 0, kAdd = 1, kFromAnApplication = 1;
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = x.window;
  ask.xclient.message_type = XInternAtom(x.display, "_NET_WM_STATE", False);
  ask.xclient.format = 32;
  ask.xclient.data.l[0] = full_screen ? kAdd : kRemove;
  ask.xclient.data.l[1] =
      static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False));
  ask.xclient.data.l[3] = kFromAnApplication;
  XSendEvent(x.display, DefaultRootWindow(x.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &ask);
  XFlush(x.display);
}

bool MapUnderManager(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr || NoManagerRuns(x.display, DefaultRootWindow(x.display))) return false;
  XMapRaised(x.display, x.window);
  XFlush(x.display);
  return true;
}

void AwaitMapped(SDL_Window* window) {
  XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  XEvent mapped;
  XPeekIfEvent(x.display, &mapped, IsMapOf, reinterpret_cast<XPointer>(&x.window));
}

void Withdraw(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  XWithdrawWindow(x.display, x.window, DefaultScreen(x.display));
  XSync(x.display, False);
}

void OnXFailures(void (*lost)(), void (*refused)(const char* reason, bool window_gone)) {
  connection_lost = lost;
  request_refused = refused;
  XSetIOErrorHandler(OnIoError);
  // SDL's own handlers, set later, hand on to this one what they do not expect themselves.
  XSetErrorHandler(OnXError);
}

void WatchWindow(SDL_Window* window) { watched_window = XWindowOf(window).window; }

bool SharedMemoryRefused(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr || !XShmQueryExtension(x.display)) return false;
  // A segment of one page, offered as SDL would offer the window's: where this one cannot be
  // made, SDL's cannot either and it does without.
  XShmSegmentInfo segment{};
  segment.shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
  if (segment.shmid < 0) return false;
  segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return false;
  }
  segment.readOnly = False;
  XSync(x.display, False);
  int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(NoteXError);
  const unsigned long first = NextRequest(x.display);
  XShmAttach(x.display, &segment);
  XSync(x.display, False);
  const bool refused = FailedSince(x.display, first);
  if (!refused) {
    XShmDetach(x.display, &segment);
    XSync(x.display, False);
  }
  XSetErrorHandler(before);
  shmdt(segment.shmaddr);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  return refused;
}

struct SentPixels::State {
  SDL_Window* window = nullptr;
  Display* display = nullptr;
  Window xwindow = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int bits_per_pixel = 0;
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
  GC gc = nullptr;
  SDL_Surface* surface = nullptr;
  XImage* image = nullptr;  // the surface's pixels as Xlib describes them

  void Free() {
    if (image != nullptr) {
      image->data = nullptr;  // the surface's
      XDestroyImage(image);
      image = nullptr;
    }
    if (surface != nullptr) SDL_FreeSurface(surface);
    surface = nullptr;
  }
};

SentPixels::SentPixels(std::unique_ptr<State> state) : state_(std::move(state)) {}

SentPixels::~SentPixels() {
  state_->Free();
  XFreeGC(state_->display, state_->gc);
}

std::unique_ptr<SentPixels> SentPixels::Of(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  XWindowAttributes attributes{};
  if (x.display == nullptr || XGetWindowAttributes(x.display, x.window, &attributes) == 0) {
    SDL_SetError("not an X window");
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->window = window;
  state->display = x.display;
  state->xwindow = x.window;
  state->visual = attributes.visual;
  state->depth = attributes.depth;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(x.display, &count);
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == attributes.depth) state->bits_per_pixel = formats[i].bits_per_pixel;
  }
  if (formats != nullptr) XFree(formats);
  state->format = SDL_MasksToPixelFormatEnum(state->bits_per_pixel,
                                             static_cast<Uint32>(attributes.visual->red_mask),
                                             static_cast<Uint32>(attributes.visual->green_mask),
                                             static_cast<Uint32>(attributes.visual->blue_mask), 0);
  if (state->format == SDL_PIXELFORMAT_UNKNOWN) {
    SDL_SetError("the X window's pixels are of an unknown layout");
    return nullptr;
  }
  XGCValues values{};
  values.graphics_exposures = False;
  state->gc = XCreateGC(x.display, x.window, GCGraphicsExposures, &values);
  return std::unique_ptr<SentPixels>(new SentPixels(std::move(state)));
}

SDL_Surface* SentPixels::Surface() {
  State& s = *state_;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(s.window, &width, &height);
  if (s.surface != nullptr && s.surface->w == width && s.surface->h == height) return s.surface;
  s.Free();
  s.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, s.bits_per_pixel, s.format);
  if (s.surface == nullptr) return nullptr;
  s.image = XCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0,
                         static_cast<char*>(s.surface->pixels), static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 32, s.surface->pitch);
  if (s.image == nullptr) {
    s.Free();
    SDL_SetError("XCreateImage");
    return nullptr;
  }
  // The pixels are in this machine's order; Xlib turns them round for a server of the other.
  s.image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
  return s.surface;
}

bool SentPixels::Send(const SDL_Rect& area) {
  State& s = *state_;
  if (s.image == nullptr) {
    SDL_SetError("no pixels to send");
    return false;
  }
  const unsigned long first = NextRequest(s.display);
  XPutImage(s.display, s.xwindow, s.gc, s.image, area.x, area.y, area.x, area.y,
            static_cast<unsigned>(area.w), static_cast<unsigned>(area.h));
  // The next frame is made once the server has this one: no more frames go out than the
  // connection carries.
  XSync(s.display, False);
  if (FailedSince(s.display, first)) {
    SDL_SetError("the X server refused the pixels");
    return false;
  }
  return true;
}

std::optional<Geometry> UnmanagedGeometry(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr || !NoManagerRuns(x.display, DefaultRootWindow(x.display))) {
    return std::nullopt;
  }
  return GeometryOf(x);
}

void Place(SDL_Window* window, Geometry geometry) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return;
  XMoveResizeWindow(x.display, x.window, geometry.x, geometry.y,
                    static_cast<unsigned>(geometry.width), static_cast<unsigned>(geometry.height));
  // Done by the server before the next frame is drawn, which is then drawn to the new size.
  XSync(x.display, False);
}

std::optional<ShownState> ShownStateOf(SDL_Window* window) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr) return std::nullopt;
  const std::optional<Geometry> at = GeometryOf(x);
  if (!at) return std::nullopt;
  ShownState shown{!NoManagerRuns(x.display, DefaultRootWindow(x.display)), false, *at};
  const Atom full_screen = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  constexpr long kStatesRead = 32;
  if (XGetWindowProperty(x.display, x.window, XInternAtom(x.display, "_NET_WM_STATE", False), 0,
                         kStatesRead, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32) {
    const Atom* states = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) shown.full_screen |= states[i] == full_screen;
  }
  if (data != nullptr) XFree(data);
  return shown;
}

struct XWait::State {
  Display* display = nullptr;  // SDL's connection
  Display* watch = nullptr;    // this wait's own
  Atom manager_check = 0;
  int wake = -1;

  // Reads what the watch has heard: whether a window manager has come, gone or been replaced (a
  // manager names itself on the root window), or has taken the window over (framed it).
  bool ManagerNews() const {
    bool news = false;
    while (XPending(watch) > 0) {
      XEvent event;
      XNextEvent(watch, &event);
      news = news || (event.type == PropertyNotify && event.xproperty.atom == manager_check) ||
             event.type == ReparentNotify;
    }
    return news;
  }
};

XWait::XWait(std::unique_ptr<State> state) : state_(std::move(state)) {}

XWait::~XWait() { XCloseDisplay(state_->watch); }

std::unique_ptr<XWait> XWait::For(SDL_Window* window, int wake) {
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr || wake < 0) return nullptr;
  auto state = std::make_unique<State>();
  state->display = x.display;
  state->wake = wake;
  state->watch = XOpenDisplay(DisplayString(x.display));
  if (state->watch == nullptr) return nullptr;
  state->manager_check = XInternAtom(state->watch, "_NET_SUPPORTING_WM_CHECK", False);
  XSelectInput(state->watch, DefaultRootWindow(state->watch), PropertyChangeMask);
  XSelectInput(state->watch, x.window, StructureNotifyMask);
  XFlush(state->watch);
  return std::unique_ptr<XWait>(new XWait(std::move(state)));
}

bool XWait::Wait(int timeout_ms) {
  const State& s = *state_;
  bool news = s.ManagerNews();
  // Events that Xlib has read already (while a frame went out, say) leave nothing to read on the
  // connection: the wait would not end for them.
  if (news || XEventsQueued(s.display, QueuedAfterFlush) > 0) timeout_ms = 0;
  pollfd watched[] = {{ConnectionNumber(s.display), POLLIN, 0},
                      {s.wake, POLLIN, 0},
                      {ConnectionNumber(s.watch), POLLIN, 0}};
  if (poll(watched, 3, timeout_ms) > 0 && watched[1].revents != 0) {
    std::uint64_t wakes = 0;
    // A wake-up that cannot be read now stays readable: the next wait ends at once.
    [[maybe_unused]] const ssize_t got = read(s.wake, &wakes, sizeof wakes);
  }
  return s.ManagerNews() || news;
}

}  // namespace hosts::window
