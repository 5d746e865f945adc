// Ctrl+F10 in the window keeps a picture of the screen in the user's pictures folder: the screen
// as the program holds it, which the run's count and clock draw again, and never a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/common/clock_reading.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/frame.h"
#include "hosts/picture/scaler.h"
#include "hosts/picture/viewport.h"
#include "tests/support/png_reading.h"
#include "tests/support/run_to_figure.h"
#include "tests/support/temporary_folder.h"
// Xlib's macros last.
#include "tests/support/x_window_fixture.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The graphics screen after `figures` figures of the run that read `clock`.
std::vector<std::uint8_t> DrawnAfter(console::TimeOfDay clock, std::uint64_t figures) {
  const std::unique_ptr<console::Screen> screen = ScreenAfter(clock, figures);
  return {screen->pixels.begin(), screen->pixels.end()};
}

class XPictureTest : public XWindowTest {
 protected:
  explicit XPictureTest(ScreenSize size = kDefaultScreen) : XWindowTest(size) {}

  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    temporary_ = std::make_unique<TemporaryFolder>();
    folder_ = temporary_->path();
    fs::create_directories(folder_ / "config");
    fs::create_directories(folder_ / "pictures");
  }
  void TearDown() override {
    XWindowTest::TearDown();
    temporary_.reset();
  }

  // Starts the program with its pictures going to `pictures`, and leaves the title.
  void StartWithPicturesIn(const std::string& pictures) {
    std::ofstream(folder_ / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << pictures << "\"\n";
    for (std::string& variable : environment_) {
      if (variable.starts_with("XDG_CONFIG_HOME=")) {
        variable = "XDG_CONFIG_HOME=" + (folder_ / "config").string();
      }
    }
    StartProgram();
    PressUntil("space", [&] { return ShowsTheGraphicsScreen(Shoot()); });
  }

  // Pictures written whole: each is told on standard error once it is.
  int Saved() const {
    const std::string errors = ProgramErrors();
    int saved = 0;
    for (std::size_t at = 0; (at = errors.find("saved the screen as", at)) != std::string::npos;
         ++at)
      ++saved;
    return saved;
  }

  std::set<fs::path> Pictures() const {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_ / "pictures")) found.insert(entry);
    return found;
  }

  std::unique_ptr<TemporaryFolder> temporary_;
  fs::path folder_;
};

TEST_F(XPictureTest, CtrlF10KeepsTheScreenAsTheRunDrewItAndIsNoKey) {
  StartWithPicturesIn((folder_ / "pictures").string());
  Key("Pause");
  ASSERT_TRUE(AwaitStill()) << "Pause did not halt the drawing";
  Key("ctrl+F10");
  ASSERT_TRUE(Eventually([&] { return Saved() == 1; })) << ProgramErrors();
  // A second press, still halted: the chord ended no pause.
  Key("ctrl+F10");
  ASSERT_TRUE(Eventually([&] { return Saved() == 2; })) << ProgramErrors();
  ASSERT_EQ(Pictures().size(), 2u);
  EXPECT_TRUE(Eventually([&] {
    return WindowTitle().find("saved quibel-tanvor-") != std::string::npos;
  })) << WindowTitle();

  std::vector<IndexedPng> kept;
  for (const fs::path& picture : Pictures()) {
    EXPECT_TRUE(picture.filename().string().starts_with("quibel-tanvor-")) << picture;
    kept.push_back(ReadIndexedPng(picture.string()));
    ASSERT_EQ(kept.back().width, 640u) << picture;
    ASSERT_EQ(kept.back().height, 480u) << picture;
  }
  EXPECT_EQ(kept[0].texts.at("Figures"), kept[1].texts.at("Figures"));
  EXPECT_TRUE(kept[0].indexes == kept[1].indexes);
  const auto clock = hosts::ParseClockReading(kept[0].texts.at("Clock"));
  ASSERT_TRUE(clock) << kept[0].texts.at("Clock");
  const std::uint64_t figures = std::stoull(kept[0].texts.at("Figures"));
  ASSERT_GT(figures, 0u);
  EXPECT_TRUE(kept[0].indexes == DrawnAfter(*clock, figures)) << "after " << figures;
  EXPECT_NE(ProgramErrors().find("saved the screen as " + (folder_ / "pictures").string()),
            std::string::npos)
      << ProgramErrors();

  Key("Escape");  // ends the halt; the next rectangle then reads the Escape
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

TEST_F(XPictureTest, AFolderThatTakesNoFileIsOneLineAndTheRunGoesOn) {
  StartWithPicturesIn("/proc");
  Key("ctrl+F10");
  ASSERT_TRUE(Eventually([&] {
    return ProgramErrors().find("cannot save the screen in '/proc'") != std::string::npos;
  })) << ProgramErrors();
  const std::string errors = ProgramErrors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  // Still drawing.
  const Screenshot before = Shoot();
  EXPECT_TRUE(Eventually([&] { return Shoot() != before; }));
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

// A halted screen shows on either path, the window's own pixels and OpenGL, as the picture
// library scales the picture kept of it: pixel for pixel, exact or smoothed, black bars around.
class XPictureShownTest : public XPictureTest,
                          public ::testing::WithParamInterface<std::tuple<ScreenSize, bool>> {
 protected:
  XPictureShownTest() : XPictureTest(std::get<0>(GetParam())) {
    if (std::get<1>(GetParam())) program_environment_.push_back("SDL_FRAMEBUFFER_ACCELERATION=1");
  }
};

TEST_P(XPictureShownTest, TheHaltedScreenIsThePictureLibrarysPictureOfTheKeptOne) {
  StartWithPicturesIn((folder_ / "pictures").string());
  Key("Pause");
  const std::optional<Screenshot> halted = AwaitStill();
  ASSERT_TRUE(halted) << "Pause did not halt the drawing";
  Key("ctrl+F10");
  ASSERT_TRUE(Eventually([&] { return Saved() == 1; })) << ProgramErrors();
  const IndexedPng kept = ReadIndexedPng(Pictures().begin()->string());
  ASSERT_EQ(kept.width, 640u);
  ASSERT_EQ(kept.height, 480u);

  using namespace hosts::picture;
  const Viewport viewport =
      FitPicture(size_.width, size_.height, console::kGraphicsWidth, console::kGraphicsHeight);
  const Rect& picture = viewport.picture;
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(picture.width) * picture.height);
  PictureScaler(console::kGraphicsWidth, console::kGraphicsHeight, viewport)
      .ScaleIndexed(kept.indexes.data(), console::kGraphicsWidth, kPaletteArgb, expected.data(),
                    picture.width);
  int differing = 0;
  for (int y = 0; y < size_.height; ++y) {
    for (int x = 0; x < size_.width; ++x) {
      const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                          y < picture.y + picture.height;
      const std::uint32_t wanted =
          inside
              ? expected[static_cast<std::size_t>(y - picture.y) * picture.width + x - picture.x] &
                    0xFFFFFFu
              : 0;
      if (halted->At(x, y) != wanted && differing++ == 0) {
        ADD_FAILURE() << std::hex << halted->At(x, y) << " for " << wanted << std::dec << " at "
                      << x << "," << y;
      }
    }
  }
  EXPECT_EQ(differing, 0);
  if (differing != 0) Keep(*halted);

  Key("Escape");  // ends the halt; the next rectangle then reads the Escape
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

// The graphics screen exactly doubled, and smoothed to fit a wide full-HD screen.
INSTANTIATE_TEST_SUITE_P(Paths, XPictureShownTest,
                         ::testing::Combine(::testing::Values(kDefaultScreen,
                                                              ScreenSize{1920, 1080, 240, 0, 1440,
                                                                         1080, 0, 2}),
                                            ::testing::Values(false, true)),
                         [](const ::testing::TestParamInfo<std::tuple<ScreenSize, bool>>& info) {
                           return std::to_string(std::get<0>(info.param).width) + "x" +
                                  std::to_string(std::get<0>(info.param).height) +
                                  (std::get<1>(info.param) ? "_OpenGl" : "");
                         });

}  // namespace
}  // namespace testing_support
