// How a run in a real X server ends: Ctrl+Break's prompt, a closed window, the quit signals and
// SIGQUIT, and a lost X server wherever the run stands.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <signal.h>

#include <optional>
#include <string>
#include <thread>

namespace {

using namespace testing_support;

TEST_F(XWindowTest, CtrlBreakPrintsBreakAndThePromptInTheFontThenAKeyEnds) {
  StartDrawing();
  Key("ctrl+Pause");
  Screenshot shot;
  if (!Eventually([&] {
        shot = Shoot();
        return ShowsPrompt(shot);
      })) {
    Keep(shot);
    FAIL() << "no *Break* and prompt at the cursor";
  }
  // The drawing has stopped; a key after the prompt's short delay ends the run.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_FALSE(ProgramEnd(milliseconds(300))) << "ended before the key";
  Key("x");
  EXPECT_EQ(ProgramExit(), 0);
}

enum class Ending { kCloseWindow, kTerminate, kInterrupt, kHangUp };

class XWindowEndingTest : public XWindowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(XWindowEndingTest, EndsWithStatusZero) {
  StartDrawing();
  const Window window = ProgramWindow();
  switch (GetParam()) {
    case Ending::kCloseWindow: {
      XEvent close{};
      close.xclient.type = ClientMessage;
      close.xclient.window = window;
      close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
      close.xclient.format = 32;
      close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
      close.xclient.data.l[1] = CurrentTime;
      XSendEvent(display_, window, False, NoEventMask, &close);
      XFlush(display_);
      break;
    }
    case Ending::kTerminate:
      kill(program_, SIGTERM);
      break;
    case Ending::kInterrupt:
      kill(program_, SIGINT);
      break;
    case Ending::kHangUp:
      kill(program_, SIGHUP);
      break;
  }
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_EQ(ProgramWindow(), 0u) << "the window is still there";
}

INSTANTIATE_TEST_SUITE_P(Endings, XWindowEndingTest,
                         ::testing::Values(Ending::kCloseWindow, Ending::kTerminate,
                                           Ending::kInterrupt, Ending::kHangUp),
                         [](const ::testing::TestParamInfo<Ending>& info) -> std::string {
                           switch (info.param) {
                             case Ending::kCloseWindow:
                               return "CloseWindow";
                             case Ending::kTerminate:
                               return "Terminate";
                             case Ending::kInterrupt:
                               return "Interrupt";
                             case Ending::kHangUp:
                               return "HangUp";
                           }
                           return "Unknown";
                         });

TEST_F(XWindowTest, SigquitEndsTheRunByTheSignal) {
  StartDrawing();
  kill(program_, SIGQUIT);
  const std::optional<ChildResult> ended = ProgramEnd();
  ASSERT_TRUE(ended) << "still running";
  EXPECT_EQ(ended->signal, SIGQUIT) << "exit status " << ended->exit_status;
}

// Where the run stands when the X server goes away.
enum class Standing { kTitle, kDrawing, kPause, kPrompt };

class XWindowLostDisplayTest : public XWindowTest,
                               public ::testing::WithParamInterface<Standing> {};

TEST_P(XWindowLostDisplayTest, EndsAsAClosedWindowDoes) {
  switch (GetParam()) {
    case Standing::kTitle:
      StartProgram();
      ASSERT_TRUE(Eventually([&] { return ShowsTitle(Shoot()); })) << "no title";
      break;
    case Standing::kDrawing:
      StartDrawing();
      break;
    case Standing::kPause:
      StartDrawing();
      Key("Pause");
      ASSERT_TRUE(AwaitStill()) << "still drawing";
      break;
    case Standing::kPrompt:
      StartDrawing();
      Key("ctrl+Pause");
      ASSERT_TRUE(Eventually([&] { return ShowsPrompt(Shoot()); })) << "no prompt";
      break;
  }
  StopServer();
  // In the sanitizers' build a use after free, or any other fault they find, is a status and a
  // report of its own.
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_EQ(ProgramErrors(), "quibel-tanvor: the connection to the display was lost\n");
}

std::string StandingName(const ::testing::TestParamInfo<Standing>& info) {
  constexpr const char* kNames[] = {"Title", "Drawing", "Pause", "Prompt"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Standings, XWindowLostDisplayTest,
                         ::testing::Values(Standing::kTitle, Standing::kDrawing, Standing::kPause,
                                           Standing::kPrompt),
                         StandingName);

}  // namespace
