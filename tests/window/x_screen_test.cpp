// The window's picture in a real X server: the title and the graphics screen on screens of
// several sizes, full screen from the first frame, and Alt+Enter's window.
#include <gtest/gtest.h>
// clang-format off
#include "hosts/picture/frame.h"
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

// The path the window chooses for itself (here, without a graphics card, the window's own pixels)
// and OpenGL, chosen by hand as on a machine with a graphics card: the same picture either way.
enum class Path { kChosen, kOpenGl };

void UsePath(Path path, std::vector<std::string>& environment) {
  if (path == Path::kOpenGl) environment.push_back("SDL_FRAMEBUFFER_ACCELERATION=1");
}

std::string PathSuffix(Path path) { return path == Path::kOpenGl ? "_OpenGl" : ""; }

class XWindowScreenTest : public XWindowTest,
                          public ::testing::WithParamInterface<std::tuple<ScreenSize, Path>> {
 protected:
  XWindowScreenTest() : XWindowTest(std::get<0>(GetParam())) {
    UsePath(std::get<1>(GetParam()), program_environment_);
  }
};

TEST_P(XWindowScreenTest, TitleOnTheGridOfThePictureThenAKeyBringsGraphicsThereAndEscapeEnds) {
  WatchDrawing();
  StartProgram();
  EXPECT_EQ(WindowTitle(), "Quibel Tanvor \u2014 full speed");
  struct Line {
    int row, column;
    std::string text;
  };
  const std::vector<Line> title = {
      {8, 26, "Q U I B E L     T A N V O R"}, {10, 34, "Varn Oskel"}, {11, 37, "1995"}};
  Screenshot shot;
  ASSERT_TRUE(Eventually([&] {
    shot = Shoot();
    return ShowsTitle(shot);
  })) << "no title";

  // Left alone, the title stays until the 36th tick from the pause's start, 1922 ms at the least;
  // a key ends it long before. The title goes over as the pause begins, and is drawn on the
  // screen after; its time and that of the graphics are the server's times of the program's
  // presents, so that neither the time this test takes to see a change nor a loaded machine's
  // scheduling of it counts. The title's present, the window's first, may lag the pause's start
  // longer than the graphics' present lags its end (by up to 150 ms in the sanitizers' build on
  // a loaded machine): a lost key shows the title 1800 ms and more, a key that works 1000 at most.
  const std::optional<Time> title_drawn = DrawnBefore(shot);
  ASSERT_TRUE(title_drawn) << "the server saw no drawing";
  const Geometry title_row{size_.picture_left, TextCell(8, 1).top, size_.picture_width,
                           TextCell(8, 1).bottom - TextCell(8, 1).top};
  const Screenshot title_row_shot = Shoot(title_row);
  std::optional<Time> gone_drawn;
  PressUntil("space", [&] {
    const Screenshot look = Shoot(title_row);
    if (look == title_row_shot) return false;
    gone_drawn = DrawnBefore(look);
    return true;
  });
  ASSERT_TRUE(gone_drawn);
  const long long shown_for = static_cast<long long>(*gone_drawn - *title_drawn);
  std::printf("the title showed for %lld ms\n", shown_for);
  EXPECT_LT(shown_for, 1500) << "the key did not end the pause";

  // Lit pixels are grey (their edges smoothed), all inside the title's cells of the 80 x 25 grid
  // on the picture, or at most one pixel beyond; every letter lights some at full grey.
  std::vector<bool> allowed(shot.pixels.size(), false);
  for (const Line& line : title) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const CellBox cell = TextCell(line.row, line.column + static_cast<int>(i));
      int full = 0;
      for (int y = cell.top - 1; y <= cell.bottom; ++y) {
        for (int x = cell.left - 1; x <= cell.right; ++x) {
          allowed[y * size_.width + x] = true;
          full += shot.At(x, y) == kGrey;
        }
      }
      if (line.text[i] != ' ') {
        EXPECT_GT(full, 0) << "'" << line.text[i] << "' not lit";
      }
    }
  }
  for (int y = 0; y < size_.height; ++y) {
    for (int x = 0; x < size_.width; ++x) {
      const std::uint32_t pixel = shot.At(x, y);
      const Rgb rgb = Split(pixel);
      if (!(rgb.red == rgb.green && rgb.green == rgb.blue && rgb.red <= 170) ||
          !(pixel == 0 || allowed[y * size_.width + x])) {
        Keep(shot);
        FAIL() << std::hex << pixel << std::dec << " at " << x << "," << y;
      }
      // Crisp across where the enlargement is exact: each column of dots is a band of equal
      // screen columns.
      const int across = size_.text_scale_across;
      if (across > 0 && InPicture(x, y) && (x - size_.picture_left) % across != 0 &&
          pixel != shot.At(x - 1, y)) {
        Keep(shot);
        FAIL() << "uneven column at " << x << "," << y;
      }
    }
  }

  // The graphics screen fills the same picture: black bars around it, and figures reaching its
  // four edges.
  const int left = size_.picture_left, top = size_.picture_top;
  Screenshot graphics;
  if (!Eventually([&] {
        graphics = Shoot();
        return ReachesTheEdges(graphics, {left, top, size_.picture_width, size_.picture_height});
      })) {
    Keep(graphics);
    FAIL() << "the figures never reach the picture's edges";
  }
  const std::vector<std::uint32_t> palette = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const int block = size_.graphics_scale;
  for (int y = 0; y < size_.height; ++y) {
    for (int x = 0; x < size_.width; ++x) {
      const std::uint32_t pixel = graphics.At(x, y);
      if (!InPicture(x, y)) {
        ASSERT_EQ(pixel, 0u) << "bar at " << x << "," << y;
        continue;
      }
      // Where the enlargement is exact: the palette's colours in crisp blocks.
      if (block == 0 || (x - left) % block != 0 || (y - top) % block != 0) continue;
      ASSERT_NE(std::find(palette.begin(), palette.end(), pixel), palette.end())
          << std::hex << pixel << " at " << std::dec << x << "," << y;
      for (int dy = 0; dy < block; ++dy) {
        for (int dx = 0; dx < block; ++dx) {
          ASSERT_EQ(graphics.At(x + dx, y + dy), pixel) << "uneven block at " << x << "," << y;
        }
      }
    }
  }

  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_EQ(ProgramWindow(), 0u) << "the window is still there";
}

// A 4:3 screen the graphics screen fills exactly, one with bars beside the doubled picture, and a
// wide one where both screens are smoothed to fit.
INSTANTIATE_TEST_SUITE_P(
    Screens, XWindowScreenTest,
    ::testing::Combine(::testing::Values(ScreenSize{640, 480, 0, 0, 640, 480, 1, 0}, kDefaultScreen,
                                         ScreenSize{1920, 1080, 240, 0, 1440, 1080, 0, 2}),
                       ::testing::Values(Path::kChosen, Path::kOpenGl)),
    [](const ::testing::TestParamInfo<std::tuple<ScreenSize, Path>>& info) {
      const ScreenSize& size = std::get<0>(info.param);
      return std::to_string(size.width) + "x" + std::to_string(size.height) +
             PathSuffix(std::get<1>(info.param));
    });

class XWindowPathTest : public XWindowTest, public ::testing::WithParamInterface<Path> {
 protected:
  XWindowPathTest() { UsePath(GetParam(), program_environment_); }
};

// What the window manager's frames went through, told by the root window's events.
struct FrameHistory {
  struct Frame {
    std::pair<int, int> size;                      // as it is now
    std::optional<std::pair<int, int>> mapped_at;  // its size when first mapped
    bool mapped = false;
    std::vector<std::pair<int, int>> sizes_shown;  // the sizes it took while mapped
  };
  std::map<Window, Frame> frames;
  std::map<Window, Window> frame_of;  // client window to its frame

  void Read(Display* display) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      switch (event.type) {
        case CreateNotify:
          frames[event.xcreatewindow.window].size = {event.xcreatewindow.width,
                                                     event.xcreatewindow.height};
          break;
        case ConfigureNotify: {
          Frame& frame = frames[event.xconfigure.window];
          frame.size = {event.xconfigure.width, event.xconfigure.height};
          if (frame.mapped) frame.sizes_shown.push_back(frame.size);
          break;
        }
        case MapNotify: {
          Frame& frame = frames[event.xmap.window];
          if (!frame.mapped_at) frame.mapped_at = frame.size;
          frame.mapped = true;
          break;
        }
        case UnmapNotify:
          frames[event.xunmap.window].mapped = false;
          break;
        case ReparentNotify:
          frame_of[event.xreparent.window] = event.xreparent.parent;
          break;
      }
    }
  }
};

TEST_P(XWindowPathTest, FullScreenFromTheFirstFrameAndNoFramedWindowOnTheWayOut) {
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
  StartDrawing();
  const Window program = ProgramWindow();
  FrameHistory history;
  history.Read(display_);
  ASSERT_EQ(history.frame_of.count(program), 1u) << "the window manager framed no window";
  const Window frame = history.frame_of[program];
  const std::pair full{size_.width, size_.height};
  ASSERT_TRUE(history.frames[frame].mapped_at);
  EXPECT_EQ(*history.frames[frame].mapped_at, full) << "first shown framed";
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
  XSync(display_, False);
  history.Read(display_);
  // Once unmapped, the frame may take any size: nobody sees it.
  for (const auto& size : history.frames[frame].sizes_shown) {
    EXPECT_EQ(size, full) << "the frame was shown at another size";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, XWindowPathTest, ::testing::Values(Path::kChosen, Path::kOpenGl),
                         [](const ::testing::TestParamInfo<Path>& info) {
                           return info.param == Path::kOpenGl ? "OpenGl" : "Chosen";
                         });

TEST_F(XWindowTest, AltEnterTogglesAResizableWindowThatComesBackAtItsSize) {
  StartDrawing();  // its first key has shown that the program takes keys
  const auto size = [&] { return WindowSize(ProgramWindow()); };
  const std::pair full{size_.width, size_.height};
  ASSERT_TRUE(Eventually([&] { return size() == full; }))
      << "not full-screen at the desktop's size";
  Key("alt+Return");
  ASSERT_TRUE(Eventually([&] {
    return size() != full && size() != std::pair{0, 0};
  })) << "did not leave full-screen";
  // The user drags the window to a new size (again, should the manager still be settling it).
  ASSERT_TRUE(Eventually([&] {
    if (size() == std::pair{800, 700}) return true;
    XResizeWindow(display_, ProgramWindow(), 800, 700);
    XFlush(display_);
    std::this_thread::sleep_for(milliseconds(100));
    return false;
  })) << "not resizable: "
      << size().first << " x " << size().second;
  Key("alt+KP_Enter");
  ASSERT_TRUE(Eventually([&] { return size() == full; })) << "did not go back to full-screen";
  Key("alt+Return");
  EXPECT_TRUE(Eventually([&] {
    return size() == std::pair{800, 700};
  })) << "the window did not come back at its size: "
      << size().first << " x " << size().second;
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

}  // namespace
