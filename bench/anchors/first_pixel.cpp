// Start-up as a person sees it: from the exec of a command to its first pixel on the X screen.
// Looks at the band of the screen where the title's first line shows (text rows 112 to 127 of
// 400, in the 4:3 picture in the middle of the screen) until any pixel there is not black, then
// ends the command with SIGTERM. The command's standard input and output are /dev/null. The
// screen's root is to be black (Xvfb -br) and the band black when it starts; it waits for that
// first.
//
//   quibel-tanvor-first-pixel COMMAND [ARG ...]    (prints the milliseconds, or fails)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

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

bool AnyLit(Display* display, int width, Band band) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, band.y, width, band.height,
                            AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  for (int y = 0; y < band.height && !lit; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) {
        lit = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return lit;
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
  while (AnyLit(display, width, band)) {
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
  while (!(lit = AnyLit(display, width, band)) && Clock::now() - start < std::chrono::seconds(10)) {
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
