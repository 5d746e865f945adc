// Start-up as a person sees it: from the exec of a command to its first pixel on the X screen.
// Looks at the band of the screen where the title's first line shows (text rows 112 to 127 of
// 400, in the 4:3 picture in the middle of the screen) until a hundredth of it shows a 16-colour
// picture (red, green and blue each 0, 85, 170 or 255) inside a window of a client, then ends
// the command with SIGTERM. The window manager's frames and title bars, shaded in its theme's
// colours, do not count, nor what is left of them inside a window not drawn yet. The command's
// standard input and output are /dev/null. The screen's root is to be black (Xvfb -br) and the
// band black when it starts; it waits for that first.
//
//   quibel-tanvor-first-pixel COMMAND [ARG ...]    (prints the milliseconds, or fails)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Band {
  int y = 0;
  int height = 0;
};

// The title's first line, where the 640 x 480 or 720 x 400 picture fills the screen's height or
// width at 4:3.
Band TitleBand(int width, int height) {
  int picture_height = height;
  int top = 0;
  if (width * 3 < height * 4) {
    picture_height = width * 3 / 4;
    top = (height - picture_height) / 2;
  }
  const int first = top + picture_height * 112 / 400;
  const int last = top + picture_height * 128 / 400;
  return {first, last - first};
}

struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Holds(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// The window in `window`'s tree that a window manager manages (it has WM_STATE), if any.
Window ClientIn(Display* display, Window window, Atom wm_state, int depth) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, wm_state, 0, 0, False, AnyPropertyType, &type, &format,
                         &count, &left, &data) == Success) {
    if (data != nullptr) XFree(data);
    if (type != None) return window;
  }
  if (depth == 0) return None;
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int number = 0;
  Window found = None;
  if (XQueryTree(display, window, &root, &parent, &children, &number) != 0) {
    for (unsigned int i = 0; i < number && found == None; ++i) {
      found = ClientIn(display, children[i], wm_state, depth - 1);
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

// Where the clients' own windows are on the screen: the managed ones inside the manager's
// frames, or, with no manager, every window on the root.
std::vector<Area> ClientAreas(Display* display) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes root_attributes{};
  XGetWindowAttributes(display, root, &root_attributes);
  const bool managed = (root_attributes.all_event_masks & SubstructureRedirectMask) != 0;
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  std::vector<Area> areas;
  Window unused = None;
  Window* tops = nullptr;
  unsigned int number = 0;
  if (XQueryTree(display, root, &unused, &unused, &tops, &number) == 0) return areas;
  for (unsigned int i = 0; i < number; ++i) {
    XWindowAttributes top{};
    if (XGetWindowAttributes(display, tops[i], &top) == 0 || top.map_state != IsViewable) continue;
    const Window client = managed ? ClientIn(display, tops[i], wm_state, 3) : tops[i];
    XWindowAttributes attributes{};
    if (client == None || XGetWindowAttributes(display, client, &attributes) == 0) continue;
    Area area{0, 0, attributes.width, attributes.height};
    XTranslateCoordinates(display, client, root, 0, 0, &area.x, &area.y, &unused);
    areas.push_back(area);
  }
  if (tops != nullptr) XFree(tops);
  return areas;
}

// Whether a level of red, green or blue is one of the 16-colour palette's: 0, 85, 170 or 255.
bool PaletteLevel(unsigned long level) { return level % 0x55 == 0; }

// Whether the band is black: else, when `picture_only`, whether a hundredth of it shows a
// client's 16-colour picture, lit in the palette's levels inside the client's own window.
bool Lit(Display* display, int width, Band band, bool picture_only) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, band.y, width, band.height,
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const long wanted = picture_only ? static_cast<long>(width) * band.height / 100 : 1;
  std::optional<std::vector<Area>> areas;
  long lit = 0;
  for (int y = 0; y < band.height && lit < wanted; ++y) {
    for (int x = 0; x < width && lit < wanted; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      if (pixel == 0) continue;
      if (picture_only) {
        if (!PaletteLevel(pixel >> 16) || !PaletteLevel((pixel >> 8) & 0xFF) ||
            !PaletteLevel(pixel & 0xFF)) {
          continue;
        }
        if (!areas) areas = ClientAreas(display);
        const auto holds = [&](const Area& area) { return area.Holds(x, band.y + y); };
        if (std::none_of(areas->begin(), areas->end(), holds)) continue;
      }
      ++lit;
    }
  }
  XDestroyImage(image);
  return lit >= wanted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: quibel-tanvor-first-pixel COMMAND [ARG ...]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("quibel-tanvor-first-pixel: no X display\n", stderr);
    return 1;
  }
  const int width = DisplayWidth(display, DefaultScreen(display));
  const Band band = TitleBand(width, DisplayHeight(display, DefaultScreen(display)));
  const Clock::time_point patience = Clock::now() + std::chrono::seconds(5);
  while (Lit(display, width, band, false)) {
    if (Clock::now() > patience) {
      std::fputs("quibel-tanvor-first-pixel: the band is not black to begin with\n", stderr);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // As a desktop starts it: no file or pipe on standard input or output, which would take the
    // title's text off the screen.
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing >= 0) {
      dup2(nothing, STDIN_FILENO);
      dup2(nothing, STDOUT_FILENO);
    }
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  bool lit = false;
  while (!(lit = Lit(display, width, band, true)) &&
         Clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const Clock::time_point shown = Clock::now();
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  if (!lit) {
    std::fputs("quibel-tanvor-first-pixel: nothing showed within 10 s\n", stderr);
    return 1;
  }
  std::printf("%.1f\n", std::chrono::duration<double, std::milli>(shown - start).count());
  return 0;
}
