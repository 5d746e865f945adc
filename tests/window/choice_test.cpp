// When the program takes the window: only when SDL finds a display that shows something.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "hosts/window/window_host.h"

// In the sanitizers' build: the libraries SDL loads keep memory to the end, and SDL_Quit unloads
// them, which leaves those leaks past naming. The address checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace hosts::window {
namespace {

const StandardStreams kStreams(0, 1, {});

class WindowChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No display of any kind: SDL falls back on a driver that shows nothing.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // The OpenGL driver behind SDL's drivers keeps its shader cache in the build folder.
    setenv("HOME", QUIBEL_TEST_HOME, 1);
    setenv("XDG_CACHE_HOME", QUIBEL_TEST_HOME "/.cache", 1);
  }
};

TEST_F(WindowChoiceTest, WithoutADisplayThereIsNoWindowAndNothingSaid) {
  std::string why_not;
  ::testing::internal::CaptureStderr();
  const std::unique_ptr<WindowHost> host = WindowHost::Open(kStreams, &why_not);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(host, nullptr);
  EXPECT_FALSE(why_not.empty());
  // The console that takes over owns standard error.
  EXPECT_EQ(said, "");
}

TEST_F(WindowChoiceTest, ADriverThatShowsNothingCountsWhenAskedForByName) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string why_not;
  std::unique_ptr<WindowHost> host = WindowHost::Open(kStreams, &why_not);
  ASSERT_NE(host, nullptr) << why_not;
  EXPECT_TRUE(host->Abilities().text_screen);
  EXPECT_TRUE(host->Abilities().graphics_screen);
  // It takes the screen and keeps to its own clock.
  const auto screen = std::make_unique<console::Screen>();
  host->Show(*screen);
  console::InputEvent event;
  EXPECT_FALSE(host->WaitForInput(event, console::Deadline::Now()));
  const std::uint64_t start = host->Now();
  EXPECT_FALSE(host->WaitForInput(event, console::Deadline::At(start + 20'000'000)));
  EXPECT_GE(host->Now(), start + 20'000'000);
}

}  // namespace
}  // namespace hosts::window
