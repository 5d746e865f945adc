// Ctrl+F10 in the window keeps a picture of the screen in the user's pictures folder: the screen
// as the program holds it, which the run's count and clock draw again, and never a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/common/clock_reading.h"
#include "hosts/memory/memory_host.h"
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

}  // namespace
}  // namespace testing_support
