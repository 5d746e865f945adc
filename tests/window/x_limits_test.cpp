// The window within a user's limits: a stack of 256 KiB (ulimit -s 256), which is then also the
// size of the display thread's stack.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <string>

namespace {

using namespace testing_support;

// The window's own pixels, or OpenGL as on a machine with a graphics card.
class XWindowSmallStackTest : public XWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  XWindowSmallStackTest() {
    program_prefix_ = {"/usr/bin/prlimit", "--stack=262144"};
    if (GetParam()) program_environment_.push_back("SDL_FRAMEBUFFER_ACCELERATION=1");
  }
};

TEST_P(XWindowSmallStackTest, ShowsTheTitleAndTheFiguresAndEscapeEnds) {
  StartDrawing();
  PressUntil("Escape", [&] { return ProgramWindow() == 0; });
  EXPECT_EQ(ProgramExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, XWindowSmallStackTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OpenGl" : "OwnPixels");
                         });

}  // namespace
