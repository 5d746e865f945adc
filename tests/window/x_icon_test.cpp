// The running window's icon, as a window manager reads it from the window: the desktop theme's.
#include <gtest/gtest.h>
// clang-format off
#include "hosts/picture/icon.h"
#include "tests/support/png_pixels.h"
#include "tests/support/x_window_fixture.h"
#include <X11/Xatom.h>
// clang-format on

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The theme's icon at the window's size, 0xAARRGGBB, as installed from the build.
const std::string kThemeIcon =
    std::string(QUIBEL_ICONS) + "/" + std::to_string(hosts::picture::kWindowIconSize) + "x" +
    std::to_string(hosts::picture::kWindowIconSize) + "/quibel-tanvor.png";
TEST_F(XWindowTest, TheWindowShowsTheThemesIcon) {
  int size = 0, height = 0;
  const std::vector<std::uint32_t> theme = ReadPngPixels(kThemeIcon, size, height);
  ASSERT_FALSE(theme.empty()) << kThemeIcon;
  StartProgram();
  // _NET_WM_ICON: width, height, then the pixels as 0xAARRGGBB, each in a long.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(
      XGetWindowProperty(display_, ProgramWindow(), XInternAtom(display_, "_NET_WM_ICON", False), 0,
                         1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data),
      Success);
  ASSERT_NE(data, nullptr) << "the window has no icon";
  const std::vector<unsigned long> words(reinterpret_cast<unsigned long*>(data),
                                         reinterpret_cast<unsigned long*>(data) + count);
  XFree(data);
  ASSERT_EQ(format, 32);
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], static_cast<unsigned long>(size));
  EXPECT_EQ(words[1], static_cast<unsigned long>(height));
  ASSERT_EQ(words.size(), 2 + theme.size());
  int differing = 0;
  for (std::size_t i = 0; i < theme.size(); ++i)
    differing += (words[2 + i] & 0xFFFFFFFF) != theme[i];
  EXPECT_EQ(differing, 0);
  Key("Escape");
}

}  // namespace
