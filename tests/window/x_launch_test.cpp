// How the program is launched in a real X server: from a desktop, whose log file is no
// redirection, or from a terminal with its output redirected.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace testing_support;

// How the program is started, its standard output a file either way.
struct Launch {
  const char* name;
  Terminal terminal;
  bool title_in_window;  // or in the file
};

class XWindowLaunchTest : public XWindowTest, public ::testing::WithParamInterface<Launch> {};

TEST_P(XWindowLaunchTest, TheTitleGoesToTheWindowUnlessTheUserRedirectedIt) {
  char path[] = "/tmp/qt-x-output-XXXXXX";
  const int output = mkstemp(path);
  ASSERT_GE(output, 0);
  StartProgram({}, {}, output, GetParam().terminal);
  close(output);
  const std::pair full{size_.width, size_.height};
  ASSERT_TRUE(Eventually([&] { return WindowSize(ProgramWindow()) == full; })) << "not full-screen";
  // Until the graphics screen comes, the title is in the window, or the window stays black. (What
  // the screen showed before the program's first frame, window frames, is not its graphics.)
  bool drawn = false;
  bool title_shown = false;
  ASSERT_TRUE(Eventually(
      [&] {
        const Screenshot shot = Shoot();
        if (ShowsGraphics(shot)) return drawn;
        drawn = true;
        title_shown = title_shown || std::count(shot.pixels.begin(), shot.pixels.end(), kGrey) > 0;
        return false;
      },
      kStartPatience))
      << "no graphics";
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path);
  if (GetParam().title_in_window) {
    EXPECT_TRUE(title_shown) << "no title in the window";
    EXPECT_EQ(written, "");
  } else {
    EXPECT_FALSE(title_shown) << "the title in the window";
    EXPECT_NE(written.find("Q U I B E L     T A N V O R\r\n"), std::string::npos) << written;
  }
  PressUntil("Escape", [&] { return ProgramWindow() == 0; });
  EXPECT_EQ(ProgramExit(), 0);
}

// From a desktop, whose session logs what its programs write to a file; and typed in a terminal
// with `> file`.
INSTANTIATE_TEST_SUITE_P(Launches, XWindowLaunchTest,
                         ::testing::Values(Launch{"FromADesktop", Terminal::kNone, true},
                                           Launch{"InATerminal", Terminal::kOwn, false}),
                         [](const ::testing::TestParamInfo<Launch>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
