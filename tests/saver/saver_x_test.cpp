// The screensaver in a real X server: drawing into windows the test makes, of any size, as a
// daemon's window or a settings dialog's preview; following a resize; the endings; bad input;
// and a server without shared memory.
#include <gtest/gtest.h>
// clang-format off
#include "hosts/picture/viewport.h"
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
// A window's place and size on the screen.
using Area = hosts::picture::Rect;

// No window manager: the test's windows stay where it puts them.
constexpr ScreenSize kScreen{1280, 960, 0, 0, 1280, 960, 2, 0, false};
// A colour the program never draws, for what lies outside its window.
constexpr std::uint32_t kOutside = 0x336699;
// The test's windows start in a colour that neither screen has, nor any smoothing of their
// colours, so that what the program did not draw shows too.
constexpr std::uint32_t kWindowBackground = 0x123456;

std::string Hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

// The shared-memory segments that still exist, by id, each with the process that made it.
std::map<long, pid_t> Segments() {
  std::ifstream table("/proc/sysvipc/shm");
  std::string line;
  std::getline(table, line);  // the header
  std::map<long, pid_t> segments;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    long key = 0, id = 0, size = 0, creator = 0;
    std::string permissions;
    fields >> key >> id >> permissions >> size >> creator;
    segments[id] = static_cast<pid_t>(creator);
  }
  return segments;
}

class XSaverTest : public XWindowTest {
 protected:
  XSaverTest() : XWindowTest(kScreen) {}

  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The root window in a colour of its own, so that anything drawn outside the windows shows.
    XSetWindowBackground(display_, DefaultRootWindow(display_), kOutside);
    XClearWindow(display_, DefaultRootWindow(display_));
    XSync(display_, False);
  }

  // A window of the test's own, as a daemon or a settings dialog makes one.
  Window MakeWindow(const Area& geometry) {
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), geometry.x, geometry.y,
                            static_cast<unsigned>(geometry.width),
                            static_cast<unsigned>(geometry.height), 0, 0, kWindowBackground);
    XMapWindow(display_, window);
    XSync(display_, False);
    EXPECT_TRUE(Eventually([&] { return IsShown(window); })) << "the test's window is not shown";
    return window;
  }

  // Starts the screensaver, its standard error kept for ProgramErrors.
  pid_t StartSaver(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extra_environment = {}) {
    std::vector<std::string> argv = {QUIBEL_SAVER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = environment_;
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    char errors[] = "/tmp/qt-saver-errors-XXXXXX";
    const int error = mkstemp(errors);
    EXPECT_GE(error, 0);
    if (!errors_path_.empty()) unlink(errors_path_.c_str());
    errors_path_ = errors;
    segments_before_ = Segments();
    const std::optional<pid_t> pid = StartX(argv, environment, -1, error);
    close(error);
    EXPECT_TRUE(pid) << "the screensaver cannot be started";
    program_ = pid.value_or(0);
    return program_;
  }

  // The 4:3 picture in a window of `geometry`, on the screen.
  static Area PictureIn(const Area& window) {
    const Geometry picture = XWindowTest::PictureIn(AsGeometry(window));
    return {picture.x, picture.y, picture.width, picture.height};
  }

  static bool Inside(const Area& area, int x, int y) {
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
  }

  // Outside `window`, the root's colour; inside it, black bars around the picture, all of the
  // picture drawn and some of it lit: the program drew the whole window and nothing else.
  static bool DrawnOnlyInto(const Screenshot& shot, const Area& window) {
    const Area picture = PictureIn(window);
    bool lit = false;
    for (int y = 0; y < static_cast<int>(shot.pixels.size()) / shot.width; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        const std::uint32_t pixel = shot.At(x, y);
        if (!Inside(window, x, y)) {
          if (pixel != kOutside) return false;
        } else if (!Inside(picture, x, y)) {
          if (pixel != 0) return false;
        } else if (pixel == kWindowBackground) {
          return false;
        } else {
          lit = lit || pixel != 0;
        }
      }
    }
    return lit;
  }

  // Whether the graphics screen is up in `area`: a colour there that no text shows.
  static bool ShowsGraphicsIn(const Screenshot& shot, const Area& area) {
    for (int y = area.y; y < area.y + area.height; ++y) {
      for (int x = area.x; x < area.x + area.width; ++x) {
        const Rgb rgb = Split(shot.At(x, y));
        if (rgb.red != rgb.green || rgb.green != rgb.blue) return true;
      }
    }
    return false;
  }

  // Whether the figures are drawn into `window`, whatever lies around it: its bars black, none
  // of its picture left undrawn, and colours there that no text shows.
  static bool FiguresIn(const Screenshot& shot, const Area& window) {
    const Area picture = PictureIn(window);
    for (int y = window.y; y < window.y + window.height; ++y) {
      for (int x = window.x; x < window.x + window.width; ++x) {
        const std::uint32_t pixel = shot.At(x, y);
        if (Inside(picture, x, y) ? pixel == kWindowBackground : pixel != 0) return false;
      }
    }
    return ShowsGraphicsIn(shot, picture);
  }

  static Geometry AsGeometry(const Area& area) { return {area.x, area.y, area.width, area.height}; }

  // Waits until the figures are drawn into `window` alone and reach its picture's four edges.
  void ExpectFiguresIn(const Area& window) {
    Screenshot shot;
    if (!Eventually([&] {
          shot = Shoot();
          return DrawnOnlyInto(shot, window) && ShowsGraphicsIn(shot, window) &&
                 ReachesTheEdges(shot, AsGeometry(PictureIn(window)));
        })) {
      Keep(shot);
      ADD_FAILURE() << "no figures filling the picture of the window at "
                    << Describe(AsGeometry(window));
    }
  }

  // The shared-memory segments that process `pid`, started last, made and that still exist. By
  // the process's number alone, a segment that an earlier process of that number left behind
  // (one killed before it could mark its own for removal) would count too.
  int SegmentsMadeBy(pid_t pid) const {
    int found = 0;
    for (const auto& [id, creator] : Segments()) {
      found += creator == pid && !segments_before_.contains(id);
    }
    return found;
  }

 private:
  std::map<long, pid_t> segments_before_;  // as the last start found them
};

struct WindowCase {
  const char* name;
  Area first, resized;
};

class XSaverWindowTest : public XSaverTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(XSaverWindowTest, DrawsTheTitleThenTheFiguresInsideTheWindowAndFollowsItsSize) {
  const WindowCase& c = GetParam();
  const Window window = MakeWindow(c.first);
  StartSaver({"--window-id", std::to_string(window)});
  // The title first: grey text in the picture, no other colour.
  Screenshot shot;
  if (!Eventually([&] {
        shot = Shoot();
        return DrawnOnlyInto(shot, c.first) && !ShowsGraphicsIn(shot, c.first);
      })) {
    Keep(shot);
    FAIL() << "no title";
  }
  ExpectFiguresIn(c.first);
  EXPECT_GT(SegmentsMadeBy(program_), 0) << "no shared-memory image";

  XResizeWindow(display_, window, static_cast<unsigned>(c.resized.width),
                static_cast<unsigned>(c.resized.height));
  XSync(display_, False);
  ExpectFiguresIn(c.resized);
  const pid_t pid = program_;
  kill(program_, SIGTERM);
  EXPECT_EQ(ProgramExit(), 0);
  // The server lets the segment go once it has seen the connection close.
  EXPECT_TRUE(Eventually([&] { return SegmentsMadeBy(pid) == 0; }))
      << "a shared-memory segment left behind";
  EXPECT_EQ(ProgramErrors(), "");
}

// A settings dialog's preview and smaller, a window the screen's size, one larger.
INSTANTIATE_TEST_SUITE_P(
    Windows, XSaverWindowTest,
    ::testing::Values(WindowCase{"Preview", {100, 80, 300, 225}, {100, 80, 160, 120}},
                      WindowCase{"Small", {10, 10, 200, 150}, {10, 10, 400, 220}},
                      WindowCase{"Exact", {0, 0, 640, 480}, {0, 0, 700, 520}},
                      WindowCase{"Large", {20, 30, 1200, 900}, {0, 0, 1280, 960}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(XSaverTest, OneProcessForEachWindowDrawsItsOwn) {
  const Area left{0, 0, 620, 465}, right{640, 100, 640, 480};
  const Window first = MakeWindow(left);
  const Window second = MakeWindow(right);
  const pid_t one = StartSaver({"--window-id", Hex(first)});
  // The daemon's way for the second: --root and the window in the environment.
  const pid_t two = StartSaver({"--root"}, {"XSCREENSAVER_WINDOW=" + Hex(second)});
  Screenshot shot;
  EXPECT_TRUE(Eventually([&] {
    shot = Shoot();
    return FiguresIn(shot, left) && FiguresIn(shot, right);
  })) << "not both windows drawn";
  for (const pid_t pid : {one, two}) {
    kill(pid, SIGTERM);
    const std::optional<ChildResult> ended = AwaitChild(pid, kPatience, Overdue::kLeaveRunning);
    ASSERT_TRUE(ended) << "still running";
    EXPECT_EQ(ended->exit_status, 0);
  }
  program_ = 0;
}

enum class Ending { kTerminate, kInterrupt, kHangUp, kWindowDestroyed, kDisplayLost };

class XSaverEndingTest : public XSaverTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(XSaverEndingTest, EndsWithStatusZeroLeavingNothingBehind) {
  const Area geometry{0, 0, 640, 480};
  const Window window = MakeWindow(geometry);
  const pid_t pid = StartSaver({"--window-id", Hex(window)});
  ExpectFiguresIn(geometry);
  const Clock::time_point asked = Clock::now();
  switch (GetParam()) {
    case Ending::kTerminate:
      kill(pid, SIGTERM);
      break;
    case Ending::kInterrupt:
      kill(pid, SIGINT);
      break;
    case Ending::kHangUp:
      kill(pid, SIGHUP);
      break;
    case Ending::kWindowDestroyed:
      XDestroyWindow(display_, window);
      XSync(display_, False);
      break;
    case Ending::kDisplayLost:
      StopServer();
      break;
  }
  const std::optional<ChildResult> ended = ProgramEnd();
  ASSERT_TRUE(ended) << "still running";
  // How long it took, for a reader; the benchmark measures it on a quiet machine.
  std::printf("ended %lld ms after it was asked\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - asked).count()));
  EXPECT_EQ(ended->exit_status, 0);
  // The server lets the segment go once it has seen the connection close.
  EXPECT_TRUE(Eventually([&] { return SegmentsMadeBy(pid) == 0; }))
      << "a shared-memory segment left behind";
  // A server that ends may first take the window away, which ends the run as its end does.
  const std::string errors = ProgramErrors();
  if (GetParam() == Ending::kDisplayLost && !errors.empty()) {
    EXPECT_EQ(errors, "quibel-tanvor: the connection to the display was lost\n");
  } else {
    EXPECT_EQ(errors, "");
  }
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
  constexpr const char* kNames[] = {"Terminate", "Interrupt", "HangUp", "WindowDestroyed",
                                    "DisplayLost"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, XSaverEndingTest,
                         ::testing::Values(Ending::kTerminate, Ending::kInterrupt, Ending::kHangUp,
                                           Ending::kWindowDestroyed, Ending::kDisplayLost),
                         EndingName);

struct BadInput {
  const char* name;
  std::vector<std::string> arguments;  // "WINDOW" stands for the test's window
  std::vector<std::string> environment;
  const char* message;
};

class XSaverBadInputTest : public XSaverTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(XSaverBadInputTest, IsOneLineAndStatusTwoBeforeAnythingIsDrawn) {
  const BadInput& c = GetParam();
  const Window window = MakeWindow({100, 100, 320, 240});
  std::vector<std::string> arguments = c.arguments;
  for (std::string& argument : arguments) {
    if (argument == "WINDOW") argument = Hex(window);
  }
  const Screenshot before = Shoot();
  StartSaver(arguments, c.environment);
  const std::optional<ChildResult> ended = ProgramEnd();
  ASSERT_TRUE(ended) << "still running";
  EXPECT_EQ(ended->exit_status, 2);
  EXPECT_EQ(ProgramErrors(), std::string("quibel-tanvor: ") + c.message + "\n");
  EXPECT_TRUE(Shoot() == before) << "something was drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, XSaverBadInputTest,
    ::testing::Values(
        BadInput{"NotANumber",
                 {"--window-id", "12ab"},
                 {},
                 "--window-id wants a window's number, decimal or 0x hexadecimal, not '12ab'"},
        BadInput{"NoSuchWindow",
                 {"--window-id", "0x7ffff00"},
                 {},
                 "--window-id 0x7ffff00 names no window on the display"},
        BadInput{"DaemonNamesNoWindow",
                 {"--root"},
                 {"XSCREENSAVER_WINDOW=0x7ffff00"},
                 "XSCREENSAVER_WINDOW=0x7ffff00 names no window on the display"},
        BadInput{"DaemonNamesNoNumber",
                 {"--root"},
                 {"XSCREENSAVER_WINDOW=window"},
                 "XSCREENSAVER_WINDOW names no window: 'window'"},
        BadInput{"RootAndWindowId",
                 {"--root", "--window-id", "WINDOW"},
                 {},
                 "--root and --window-id name two windows: give one"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A server that offers no shared memory, as one on another machine: plain images instead.
class XSaverWithoutSharedMemoryTest : public XSaverTest {
 protected:
  XSaverWithoutSharedMemoryTest() { server_arguments_ = {"-extension", "MIT-SHM"}; }
};

TEST_F(XSaverWithoutSharedMemoryTest, DrawsThroughPlainImages) {
  const Area geometry{40, 40, 800, 600};
  const Window window = MakeWindow(geometry);
  const pid_t pid = StartSaver({"--window-id", std::to_string(window)});
  ExpectFiguresIn(geometry);
  EXPECT_EQ(SegmentsMadeBy(pid), 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_EQ(ProgramErrors(), "");
}

}  // namespace
