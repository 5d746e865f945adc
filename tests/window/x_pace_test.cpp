// The drawing's pace in a real X server: Pause halts it, and at a speed the screen shows the
// full-speed run's figures at that rate while the program sleeps.
#include <gtest/gtest.h>
// clang-format off
#include "console/drawing.h"
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/frame.h"
#include "figures/figure_recorder.h"
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace testing_support;

// The title says so while the drawing is halted.
TEST_F(XWindowTest, PauseHaltsTheDrawingUntilAKey) {
  StartDrawing();
  const std::string drawing = "Quibel Tanvor \u2014 full speed";
  EXPECT_EQ(WindowTitle(), drawing);
  Key("Pause");
  const std::optional<Screenshot> still = AwaitStill();
  ASSERT_TRUE(still) << "still drawing";
  const Screenshot& halted = *still;
  EXPECT_TRUE(Eventually([&] { return WindowTitle() == drawing + " \u2014 paused"; }))
      << WindowTitle();
  Key("Shift_L");  // a modifier alone leaves the pause on
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(Shoot() == halted) << "Shift ended the pause";
  EXPECT_EQ(WindowTitle(), drawing + " \u2014 paused");
  Key("b");
  EXPECT_TRUE(Eventually([&] { return !(Shoot() == halted); })) << "did not go on";
  EXPECT_TRUE(Eventually([&] { return WindowTitle() == drawing; })) << WindowTitle();
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

// The graphics screen as the window shows it, each pixel's palette index, and when it was seen.
struct Picture {
  std::vector<std::uint8_t> pixels;
  bool in_palette = true;  // every pixel one of the palette's colours
  Clock::time_point seen;
};

// Runs the demo on a memory host for a clock reading, at full speed, and finds after how many
// figures its screen is each of `pictures` in turn (none where it never is within `most`).
class FigureFinder : public figures::FigureRecorder {
 public:
  FigureFinder(const std::vector<Picture>& pictures, std::uint64_t most)
      : FigureRecorder(most), pictures_(pictures), found_(pictures.size()) {}

  std::vector<std::optional<std::uint64_t>> Find(console::TimeOfDay clock) {
    hosts::MemoryHost host;
    host.SetTimeOfDay(clock);
    console::StartConsole(host);
    console::SetDrawObserver(this);
    try {
      demo::RunDemo();
    } catch (const Stop&) {
    }
    console::SetDrawObserver(nullptr);
    return found_;
  }

 private:
  bool Shows(const Picture& picture) const {
    const auto& screen = console::CurrentScreen().pixels;
    // A sparse look first: most figures differ from the picture there already.
    for (std::size_t i = 0; i < screen.size(); i += 97) {
      if (screen[i] != picture.pixels[i]) return false;
    }
    return std::memcmp(screen.data(), picture.pixels.data(), screen.size()) == 0;
  }
  void FigureDrawn(const figures::Figure&) override {
    while (next_ < pictures_.size() && Shows(pictures_[next_])) found_[next_++] = figures();
    if (next_ == pictures_.size()) throw Stop{};
  }

  const std::vector<Picture>& pictures_;
  std::vector<std::optional<std::uint64_t>> found_;
  std::size_t next_ = 0;
};

// Figures a second between two pictures found at figure counts `from` and `to`.
double Rate(const Picture& first, std::uint64_t from, const Picture& second, std::uint64_t to) {
  return static_cast<double>(to - from) /
         std::chrono::duration<double>(second.seen - first.seen).count();
}

class XPacedWindowTest : public XWindowTest {
 protected:
  // The picture's pixels are the graphics screen's, exactly doubled.
  Picture SeePicture() {
    const int scale = size_.graphics_scale;
    const Clock::time_point asked = Clock::now();
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), size_.picture_left, size_.picture_top,
                  size_.picture_width, size_.picture_height, AllPlanes, ZPixmap);
    Picture picture;
    picture.seen = asked + (Clock::now() - asked) / 2;
    picture.pixels.resize(console::kGraphicsWidth * console::kGraphicsHeight);
    const auto& palette = hosts::picture::kPaletteArgb;
    for (int y = 0; y < console::kGraphicsHeight; ++y) {
      for (int x = 0; x < console::kGraphicsWidth; ++x) {
        const auto rgb = static_cast<std::uint32_t>(XGetPixel(image, scale * x, scale * y));
        const auto at = std::find_if(palette.begin(), palette.end(), [&](std::uint32_t argb) {
          return (argb & 0xFFFFFF) == (rgb & 0xFFFFFF);
        });
        picture.in_palette = picture.in_palette && at != palette.end();
        picture.pixels[y * console::kGraphicsWidth + x] =
            static_cast<std::uint8_t>(at - palette.begin());
      }
    }
    XDestroyImage(image);
    return picture;
  }

  // The processor time of the program's main thread, which draws, in seconds.
  double DrawingThreadSeconds() {
    const std::string path =
        "/proc/" + std::to_string(program_) + "/task/" + std::to_string(program_) + "/stat";
    std::ifstream stat(path);
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    long user = 0, system = 0;
    const std::size_t at = text.rfind(')');
    if (at == std::string::npos) return 0;
    std::sscanf(text.c_str() + at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                &user, &system);
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
};

TEST_F(XPacedWindowTest, AtASpeedTheScreenShowsTheFullSpeedFiguresAtThatRateWhileTheProgramSleeps) {
  if (std::string_view(QUIBEL_LIBFAKETIME).empty()) GTEST_SKIP() << "libfaketime is not installed";
  // The time of day frozen at noon, so that the run's figures are known; the monotonic clock,
  // which paces them, runs on.
  StartProgram({"--speed", "1751"},
               {"LD_PRELOAD=" QUIBEL_LIBFAKETIME, "FAKETIME=2024-01-01 12:00:00",
                "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC"});
  EXPECT_TRUE(Eventually([&] { return WindowTitle() == "Quibel Tanvor \u2014 1751 figures/s"; }))
      << "title: " << WindowTitle();
  // The graphics screen on the whole picture: the palette's colours only, some of them no grey
  // that the text screen shows.
  PressUntil("space", [&] {
    const Picture picture = SeePicture();
    return picture.in_palette &&
           std::any_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t pixel) {
             return pixel != 0 && pixel != 7 && pixel != 8 && pixel != 15;
           });
  });

  // Two looks two seconds apart, then the same after Ctrl+F12.
  std::vector<Picture> pictures;
  const double drawing_before = DrawingThreadSeconds();
  pictures.push_back(SeePicture());
  std::this_thread::sleep_for(milliseconds(2000));
  pictures.push_back(SeePicture());
  const double drawing_seconds = DrawingThreadSeconds() - drawing_before;
  const double wall_seconds =
      std::chrono::duration<double>(pictures[1].seen - pictures[0].seen).count();
  Key("ctrl+F12");
  ASSERT_TRUE(Eventually([&] { return WindowTitle() == "Quibel Tanvor \u2014 3502 figures/s"; }))
      << "title: " << WindowTitle();
  pictures.push_back(SeePicture());
  std::this_thread::sleep_for(milliseconds(2000));
  pictures.push_back(SeePicture());
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);

  const std::vector<std::optional<std::uint64_t>> found =
      FigureFinder(pictures, 200000).Find({12, 0, 0, 0});
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_TRUE(pictures[i].in_palette) << "picture " << i;
    ASSERT_TRUE(found[i]) << "picture " << i << " is no screen of the full-speed run";
  }
  // Wide bounds: they tell paced from unpaced, not how well the machine keeps time.
  EXPECT_NEAR(Rate(pictures[0], *found[0], pictures[1], *found[1]), 1751, 1751 * 0.25);
  EXPECT_NEAR(Rate(pictures[2], *found[2], pictures[3], *found[3]), 3502, 3502 * 0.25);
  EXPECT_LT(drawing_seconds, wall_seconds / 2) << "the drawing thread did not sleep";
}

}  // namespace
