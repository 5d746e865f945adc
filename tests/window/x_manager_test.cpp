// A real openbox replaced, restarted, or ended and another started, while the program runs: the
// window manager that takes the window over knows nothing of the state the window asked for, and
// the program asks it again.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/x_window_fixture.h"
#include <X11/Xatom.h>
// clang-format on

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

constexpr milliseconds kAskAgainAfter{2000};

enum class Change : std::uint8_t { kReplaced, kReplacedAndRestarted, kEndedAndAnotherStarted };

// What becomes of the window manager while the program runs, in full screen or in its window.
struct ManagerChange {
  const char* name;
  Change change;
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
    StartAnotherManager({"--replace"});
    ASSERT_TRUE(AwaitChild(manager_, kPatience)) << "the replaced openbox did not end";
    manager_ = 0;
    ASSERT_TRUE(AwaitFramed()) << "the new openbox did not take the window: " << Standing();
  }

  // The running openbox ends, and the window's state goes with it, as some managers take it along
  // (the window stays on the screen as it was); then another starts.
  void EndTheManagerAndStartAnother() {
    WatchTheFrame();
    kill(manager_, SIGTERM);
    ASSERT_TRUE(AwaitChild(manager_, kPatience)) << "openbox did not end";
    manager_ = 0;
    XDeleteProperty(display_, ProgramWindow(), XInternAtom(display_, "_NET_WM_STATE", False));
    XSync(display_, False);
    StartAnotherManager({});
    ASSERT_TRUE(AwaitFramed()) << "the new openbox did not take the window: " << Standing();
  }

  // The running openbox starts itself again: it lets go of the window and takes it anew. One
  // that has only just started may not hear the ask: it is asked again until it lets go.
  void RestartTheManager() {
    WatchTheFrame();
    ASSERT_TRUE(Eventually(
        [&] {
          const std::optional<pid_t> pid = StartX({"openbox", "--restart"}, environment_);
          const std::optional<ChildResult> asked = pid ? AwaitChild(*pid, kPatience) : std::nullopt;
          EXPECT_TRUE(asked && asked->exit_status == 0) << "openbox --restart failed";
          return Eventually([&] { return Reparented(false); }, kAskAgainAfter);
        },
        kStartPatience))
        << "openbox did not restart: " << Standing();
    ASSERT_TRUE(AwaitFramed()) << "the restarted openbox did not take the window: " << Standing();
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
  // It manages windows once it runs its start-up command.
  void StartAnotherManager(const std::vector<std::string>& options) {
    std::vector<std::string> command = {"openbox"};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {"--startup", "echo replaced"});
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const std::optional<pid_t> pid = StartX(command, environment_, started[1]);
    close(started[1]);
    replacement_output_ = started[0];
    ASSERT_TRUE(pid) << "openbox cannot be started";
    replacement_ = *pid;
    ASSERT_TRUE(AwaitLine(replacement_output_, "replaced", kStartPatience))
        << "the new openbox did not start up";
  }

  // For a failure's reader: where the window is, and whether a manager runs.
  std::string Standing() {
    const Window window = ProgramWindow();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0 && children) {
      XFree(children);
    }
    XWindowAttributes attributes{}, root_attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &root_attributes);
    const bool managed = (root_attributes.all_event_masks & SubstructureRedirectMask) != 0;
    return "window " + std::to_string(window) + (parent == root ? " on the root" : " framed") +
           (attributes.map_state == IsViewable ? ", shown" : ", not shown") +
           (managed ? ", a manager runs" : ", no manager runs");
  }

  // From now on the test hears when the program's window is put into a frame.
  void WatchTheFrame() {
    XSelectInput(display_, ProgramWindow(), StructureNotifyMask);
    XSync(display_, False);
  }
  // Whether the window has been put into a frame (or back on the root) since last looked at.
  bool Reparented(bool framed) {
    XEvent event;
    while (XCheckTypedWindowEvent(display_, ProgramWindow(), ReparentNotify, &event)) {
      if ((event.xreparent.parent != DefaultRootWindow(display_)) == framed) return true;
    }
    return false;
  }
  bool AwaitFramed() {
    return Eventually([&] { return Reparented(true); }, kStartPatience);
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
  if (change.change == Change::kEndedAndAnotherStarted) {
    EndTheManagerAndStartAnother();
  } else {
    ReplaceTheManager();
  }
  if (change.change == Change::kReplacedAndRestarted) RestartTheManager();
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
                         ::testing::Values(ManagerChange{"Replaced", Change::kReplaced, false},
                                           ManagerChange{"ReplacedAndRestarted",
                                                         Change::kReplacedAndRestarted, false},
                                           ManagerChange{"ReplacedAndRestartedInAWindow",
                                                         Change::kReplacedAndRestarted, true},
                                           ManagerChange{"EndedWithTheStateAndAnotherStarted",
                                                         Change::kEndedAndAnotherStarted, false}),
                         [](const ::testing::TestParamInfo<ManagerChange>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
