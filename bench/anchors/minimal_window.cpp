// The yardstick for showing the screen: about the least an SDL2 program can do to show a
// 640 x 480, 16-colour picture full-screen. A desktop-sized window, its own pixels, the 8-bit
// picture turned into 32 bits and enlarged nearest-neighbour by SDL's own blits into a 4:3 frame
// in the middle. It shows the picture once, and then either only waits (for the start-up's
// yardstick) or, with --rate, changes a pixel and presents again that many times a second.
// Ends on Escape, on the window's closing and on SIGTERM or SIGINT; with --rate it then prints
// how many frames it presented and how long that took.
//
//   quibel-tanvor-minimal-window [--rate HERTZ]
#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

volatile std::sig_atomic_t stopping = 0;

// The 8-bit picture into the window's pixels, in the 4:3 frame the window leaves for it.
bool Present(SDL_Window* window, SDL_Surface* indexed, SDL_Surface* converted) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return false;
  const int scale_width = surface->h * kWidth / kHeight;
  SDL_Rect frame{0, 0, surface->w, surface->h};
  if (scale_width <= surface->w) {
    frame = {(surface->w - scale_width) / 2, 0, scale_width, surface->h};
  } else {
    const int height = surface->w * kHeight / kWidth;
    frame = {0, (surface->h - height) / 2, surface->w, height};
  }
  return SDL_BlitSurface(indexed, nullptr, converted, nullptr) == 0 &&
         SDL_BlitScaled(converted, nullptr, surface, &frame) == 0 &&
         SDL_UpdateWindowSurface(window) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rate = 0;
  if (argc == 3 && std::strcmp(argv[1], "--rate") == 0) rate = std::atoi(argv[2]);
  if (argc != 1 && rate <= 0) {
    std::fputs("usage: quibel-tanvor-minimal-window [--rate HERTZ]\n", stderr);
    return 2;
  }
  std::signal(SIGTERM, [](int) { stopping = 1; });
  std::signal(SIGINT, [](int) { stopping = 1; });
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kWidth, kHeight, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Surface* indexed =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* converted =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  if (window == nullptr || indexed == nullptr || converted == nullptr) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  // Sixteen colours, and every pixel of the picture lit: stripes of them.
  SDL_Color colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i] = {static_cast<Uint8>(i & 4 ? 170 : 85), static_cast<Uint8>(i & 2 ? 170 : 85),
                  static_cast<Uint8>(i & 1 ? 170 : 85), 255};
  }
  SDL_SetPaletteColors(indexed->format->palette, colours, 0, 16);
  auto* pixels = static_cast<Uint8*>(indexed->pixels);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels[y * indexed->pitch + x] = static_cast<Uint8>(x / 40);
  }
  if (!Present(window, indexed, converted)) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point next = start;
  long presents = 1;
  while (!stopping) {
    SDL_Event event;
    int timeout = -1;
    if (rate > 0) {
      next += std::chrono::nanoseconds(1'000'000'000 / rate);
      timeout = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
      if (timeout < 0) timeout = 0;
    } else {
      timeout = 100;  // to notice the signals
    }
    while (SDL_WaitEventTimeout(&event, timeout) != 0) {
      timeout = 0;
      if (event.type == SDL_QUIT ||
          (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
        stopping = 1;
      }
      if (event.type == SDL_WINDOWEVENT && rate == 0) Present(window, indexed, converted);
    }
    if (rate > 0 && !stopping) {
      // One pixel changed, as a frame of a slow drawing would.
      pixels[presents % kHeight * indexed->pitch + presents % kWidth] ^= 1;
      if (!Present(window, indexed, converted)) break;
      ++presents;
    }
  }
  if (rate > 0) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(stderr, "presented %ld frames in %.2f s: %.1f a second\n", presents, seconds,
                 presents / seconds);
  }
  SDL_FreeSurface(converted);
  SDL_FreeSurface(indexed);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
