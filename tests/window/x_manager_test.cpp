// A real openbox replaced, and then restarted, while the program runs: the window manager that
// takes the window over knows nothing of the state the window asked for, and the program asks it
// again.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/x_window_fixture.h"
#include <X11/Xatom.h>
// clang-format on

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using namespace testing_support;

// What becomes of the window manager while the program runs, in full screen or in its window.
struct ManagerChange {
  const char* name;
  bool restarted;  // after it was replaced
  bool windowed;
};

class XWindowManagerChangeTest : public XWindowTest,
                                 public ::testing::WithParamInterface<ManagerChange> {
 protected:
  void TearDown() override {
    if (replacement_ > 0) {
      kill(replacement_, SIGKILL);
      waitpid(replacement_, nullptr, 0);
    }
    if (replacement_output_ >= 0) close(replacement_output_);
    XWindowTest::TearDown();
  }

  // A new openbox takes over from the running one, which ends; it has taken the program's window
  // once it has framed it.
  void ReplaceTheManager() {
    WatchTheFrame();
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const std::optional<pid_t> pid =
        StartX({"openbox", "--replace", "--startup", "echo replaced"}, environment_, started[1]);
    close(started[1]);
    replacement_output_ = started[0];
    ASSERT_TRUE(pid) << "openbox cannot be started";
    replacement_ = *pid;
    ASSERT_TRUE(AwaitLine(replacement_output_, "replaced", kStartPatience))
        << "openbox did not take over";
    ASSERT_TRUE(AwaitChild(manager_, kPatience)) << "the replaced openbox did not end";
    manager_ = 0;
    ASSERT_TRUE(AwaitFramed()) << "the new openbox did not take the window";
  }

  // The running openbox starts itself again: it lets go of the window and takes it anew.
  void RestartTheManager() {
    WatchTheFrame();
    const std::optional<pid_t> pid = StartX({"openbox", "--restart"}, environment_);
    ASSERT_TRUE(pid) << "openbox cannot be started";
    const std::optional<ChildResult> asked = AwaitChild(*pid, kPatience);
    ASSERT_TRUE(asked && asked->exit_status == 0) << "openbox --restart failed";
    ASSERT_TRUE(AwaitFramed()) << "the restarted openbox did not take the window";
  }

  // Whether the window is full-screen in the window manager's eyes.
  bool FullScreen() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool full = false;
    const Atom wanted = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    if (XGetWindowProperty(display_, ProgramWindow(), XInternAtom(display_, "_NET_WM_STATE", False),
                           0, 32, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
      const Atom* states = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) full = full || states[i] == wanted;
    }
    if (data != nullptr) XFree(data);
    return full;
  }

  // Full-screen: over the whole screen without a frame. In a window: smaller, and on the screen.
  bool Shows(bool full_screen) {
    const Geometry at = ScreenGeometry(ProgramWindow());
    const Geometry screen{0, 0, size_.width, size_.height};
    if (full_screen) return FullScreen() && at == screen;
    return !FullScreen() && at.width > 0 && at.width < screen.width && at.height < screen.height &&
           at.x >= 0 && at.y >= 0 && at.x + at.width <= screen.width &&
           at.y + at.height <= screen.height;
  }

 private:
  // From now on the test hears when the program's window is put into a frame.
  void WatchTheFrame() {
    XSelectInput(display_, ProgramWindow(), StructureNotifyMask);
    XSync(display_, False);
  }
  bool AwaitFramed() {
    const Window window = ProgramWindow();
    return Eventually(
        [&] {
          XEvent event;
          while (XCheckTypedWindowEvent(display_, window, ReparentNotify, &event)) {
            if (event.xreparent.parent != DefaultRootWindow(display_)) return true;
          }
          return false;
        },
        kStartPatience);
  }

  pid_t replacement_ = 0;
  int replacement_output_ = -1;
};

TEST_P(XWindowManagerChangeTest, TheNewManagerIsAskedForTheStateTheWindowHad) {
  const ManagerChange& change = GetParam();
  StartDrawing();
  ASSERT_TRUE(Eventually([&] { return Shows(true); })) << "not full-screen";
  if (change.windowed) {
    Key("alt+Return");
    ASSERT_TRUE(Eventually([&] { return Shows(false); })) << "did not leave full-screen";
  }
  ReplaceTheManager();
  if (change.restarted) RestartTheManager();
  const bool full_screen = !change.windowed;
  EXPECT_TRUE(Eventually([&] { return Shows(full_screen); }))
      << (full_screen ? "not full-screen" : "not in its window") << " but at "
      << Describe(ScreenGeometry(ProgramWindow())) << (FullScreen() ? ", full-screen" : "");
  // The program knows what it shows: Alt+Enter switches to the other at once. A new manager may
  // leave the focus where it was: the window is given it, as a user clicking it would.
  XSetInputFocus(display_, ProgramWindow(), RevertToParent, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE(Eventually([&] { return HasFocus(); })) << "no window with the focus";
  Key("alt+Return");
  EXPECT_TRUE(Eventually([&] { return Shows(!full_screen); }))
      << "Alt+Enter did not switch; the window is at " << Describe(ScreenGeometry(ProgramWindow()));
  PressUntil("Escape", [&] { return ProgramWindow() == 0; });
  EXPECT_EQ(ProgramExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, XWindowManagerChangeTest,
                         ::testing::Values(ManagerChange{"Replaced", false, false},
                                           ManagerChange{"ReplacedAndRestarted", true, false},
                                           ManagerChange{"ReplacedAndRestartedInAWindow", true,
                                                         true}),
                         [](const ::testing::TestParamInfo<ManagerChange>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
