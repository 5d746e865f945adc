// The program in real terminals that draw pictures, xterm as a VT340 (sixel) and kitty (the kitty
// graphics protocol), each in Xvfb with openbox and seen through screenshots: the title as text,
// then a picture whose pixels are the run's own screen for a frozen clock, then Escape, after
// which the shell under the terminal goes on with the terminal as it was.
#include <gtest/gtest.h>
// clang-format off
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/frame.h"
#include "hosts/terminal/vt_screen.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/figure_finder.h"
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The terminals' own background, a colour that neither the palette nor the text screen has, so
// that what the program drew stands out from the rest of the window.
constexpr std::uint32_t kTerminalBackground = 0x204060;
constexpr const char* kTerminalBackgroundName = "#204060";
constexpr const char* kTerminalTitle = "quibel terminal test";
// The terminal's size in cells: room for the picture at its own size, 640 x 480, but not twice.
constexpr int kColumns = 120;
constexpr int kRows = 42;
// The figures the picture compared shows at least.
constexpr std::uint64_t kFewFigures = 8;
// What the shell under the terminal writes on its first row once the program has ended.
constexpr std::string_view kBackMarker = "back at the prompt";

// The title screen as the run shows it during the title's pause: the demo on a memory host, up to
// its first timed wait.
class TitleCatcher : public hosts::MemoryHost {
 public:
  struct Caught {};
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override {
    if (deadline.kind == console::Deadline::Kind::kAt) throw Caught{};
    return MemoryHost::WaitForInput(event, deadline);
  }
};
std::unique_ptr<console::Screen> TitleScreen() {
  TitleCatcher host;
  console::StartConsole(host);
  try {
    demo::RunDemo();
  } catch (const TitleCatcher::Caught&) {
  }
  return std::make_unique<console::Screen>(console::CurrentScreen());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The palette colour that `pixel` shows. Sixel gives colours in whole percents, so that the
// palette's levels 85 and 170 come back as 84 and 171; the levels themselves are 85 apart.
std::optional<std::uint8_t> PaletteIndexOf(std::uint32_t pixel) {
  const auto& palette = hosts::picture::kPaletteArgb;
  const auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
    return std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) <= 2;
  };
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (near(pixel, palette[i], 16) && near(pixel, palette[i], 8) && near(pixel, palette[i], 0)) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}

// A box of pixels on the screen.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

struct TerminalCase {
  const char* name;
  // The terminal's command line before the shell it runs, which follows it.
  std::vector<std::string> command;
  std::vector<std::string> environment;
};

class XTerminalTest : public XWindowTest, public testing::WithParamInterface<TerminalCase> {
 protected:
  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (std::string_view(QUIBEL_LIBFAKETIME).empty()) GTEST_SKIP() << "libfaketime is missing";
    folder_ = std::make_unique<TemporaryFolder>();
  }
  void TearDown() override {
    XWindowTest::TearDown();
    folder_.reset();
  }

  fs::path Folder() const { return folder_->path(); }

  // Starts the terminal with a shell that notes the terminal's modes, awaits its answer to the
  // device attributes, runs the program with the time of day frozen at noon, notes how it ended,
  // the modes, and any byte left unread on the terminal, and then writes its marker where the
  // program left the cursor. The program's view of the terminal has no display: only the
  // terminal is.
  void StartTerminal() {
    const std::string script =
        "cd '" + Folder().string() +
        "' || exit 1\n"
        "stty -g > before\n"
        // The terminal answers the device attributes before the program starts, as one a
        // user types in has long been up: a terminal still starting may miss the program's
        // deadline.
        "stty -icanon -echo min 0 time 100\n"
        "printf '\\033[c'\n"
        "while :; do\n"
        "  byte=$(dd bs=1 count=1 2> /dev/null)\n"
        "  [ -z \"$byte\" ] || [ \"$byte\" = c ] && break\n"
        "done\n"
        "stty \"$(cat before)\"\n"
        "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=verify_asan_link_order=0 "
        "LD_PRELOAD='" QUIBEL_LIBFAKETIME
        "' FAKETIME='2024-01-01 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 "
        "TZ=UTC '" QUIBEL_PROGRAM
        "' --speed 4 2> errors\n"
        "echo $? > status\n"
        "stty -g > after\n"
        "stty -icanon min 0 time 5\n"
        "dd bs=256 count=1 2> /dev/null > unread\n"
        "stty \"$(cat after)\"\n"
        "printf '" +
        std::string(kBackMarker) +
        "\\n'\n"
        "touch done\n"
        "exec sleep 600\n";
    std::ofstream(Folder() / "run.sh") << script;
    std::vector<std::string> command = GetParam().command;
    command.insert(command.end(), {"sh", (Folder() / "run.sh").string()});
    std::vector<std::string> environment = environment_;
    environment.insert(environment.end(), GetParam().environment.begin(),
                       GetParam().environment.end());
    const std::optional<pid_t> pid = StartX(command, environment);
    ASSERT_TRUE(pid) << GetParam().command.front() << " cannot be started";
    program_ = *pid;  // ended by the fixture
    ASSERT_TRUE(Eventually([&] { return IsShown(TerminalWindow()); }, kStartPatience))
        << "the terminal's window was not shown";
  }

  // The terminal's window, by the name it was given.
  Window TerminalWindow() {
    return Find(DefaultRootWindow(display_), [&](Window window) {
      char* name = nullptr;
      bool named = false;
      if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
        named = std::string_view(name) == kTerminalTitle;
        XFree(name);
      }
      return named || TitleOf(window) == kTerminalTitle;
    });
  }

  // The terminal window's box on the screen.
  Box WindowBox() {
    const Geometry geometry = ScreenGeometry(TerminalWindow());
    return {geometry.x, geometry.y, geometry.width, geometry.height};
  }

  // The smallest box holding every pixel of `window` that is not the terminal's background;
  // nothing when there is none.
  std::optional<Box> DrawnBox(const Screenshot& shot, const Box& window) const {
    int left = window.left + window.width, top = window.top + window.height;
    int right = -1, bottom = -1;
    for (int y = std::max(0, window.top); y < std::min(size_.height, window.top + window.height);
         ++y) {
      for (int x = std::max(0, window.left); x < std::min(shot.width, window.left + window.width);
           ++x) {
        if (shot.At(x, y) == kTerminalBackground) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
  }

  // Whether the cell at `box` has more than one colour: something is written in it.
  static bool Written(const Screenshot& shot, const Box& box) {
    const std::uint32_t first = shot.At(box.left, box.top);
    for (int y = box.top; y < box.top + box.height; ++y) {
      for (int x = box.left; x < box.left + box.width; ++x) {
        if (shot.At(x, y) != first) return true;
      }
    }
    return false;
  }

  // Whether the terminal shows the title as text: the 80 x 25 text screen's cells (known by their
  // black background) in the terminal's cell grid, something written in exactly those whose
  // character is no space. The cursor's cell may show the cursor. Notes the cell grid.
  bool ShowsTitleAsText(const Screenshot& shot, const console::Screen& title) {
    const std::optional<Box> drawn = DrawnBox(shot, WindowBox());
    if (!drawn || drawn->width % console::kTextColumns != 0 ||
        drawn->height % console::kTextRows != 0) {
      return false;
    }
    const int cell_width = drawn->width / console::kTextColumns;
    const int cell_height = drawn->height / console::kTextRows;
    int written = 0;
    for (int row = 0; row < console::kTextRows; ++row) {
      for (int column = 0; column < console::kTextColumns; ++column) {
        if (row == title.cursor_row - 1 && column == title.cursor_column - 1) continue;
        const char glyph =
            hosts::PlainGlyph(title.text[row * console::kTextColumns + column].character);
        const Box cell{drawn->left + column * cell_width, drawn->top + row * cell_height,
                       cell_width, cell_height};
        if (Written(shot, cell) != (glyph != ' ')) return false;
        written += glyph != ' ';
      }
    }
    cells_ = {drawn->left, drawn->top, cell_width, cell_height};
    return written > 0;
  }

  // The picture, when the terminal shows one: the only thing drawn in its window, 640 x 480 pixels
  // of the palette's colours, turned back into palette indexes.
  std::optional<Picture> SeeTerminalPicture(const Screenshot& shot) {
    const std::optional<Box> drawn = DrawnBox(shot, WindowBox());
    if (!drawn || drawn->width != console::kGraphicsWidth ||
        drawn->height != console::kGraphicsHeight) {
      return std::nullopt;
    }
    Picture picture;
    picture.pixels.resize(console::kGraphicsWidth * console::kGraphicsHeight);
    for (int y = 0; y < console::kGraphicsHeight; ++y) {
      for (int x = 0; x < console::kGraphicsWidth; ++x) {
        const std::optional<std::uint8_t> index =
            PaletteIndexOf(shot.At(drawn->left + x, drawn->top + y));
        if (!index) return std::nullopt;
        picture.pixels[y * console::kGraphicsWidth + x] = *index;
      }
    }
    if (!ShowsDrawing(picture)) return std::nullopt;
    picture_box_ = *drawn;
    return picture;
  }

  // Whether the terminal shows the shell's marker on its first row, and below it nothing but the
  // cursor on the next row.
  bool ShowsMarkerAlone(const Screenshot& shot) {
    const Box window = WindowBox();
    const std::optional<Box> drawn = DrawnBox(shot, window);
    if (!drawn || drawn->top < cells_.top ||
        drawn->top + drawn->height > cells_.top + 2 * cells_.height) {
      return false;
    }
    for (std::size_t column = 0; column < kBackMarker.size() + 1; ++column) {
      const Box cell{cells_.left + static_cast<int>(column) * cells_.width, cells_.top,
                     cells_.width, cells_.height};
      const bool letter = column < kBackMarker.size() && kBackMarker[column] != ' ';
      // The marker's cells on the terminal's own background.
      if (Written(shot, cell) != letter) return false;
    }
    return true;
  }

  // Gives the terminal Escape once it has the keyboard's focus.
  void TypeEscape() {
    ASSERT_TRUE(Eventually([&] {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(display_, &focus, &revert);
      const Window terminal = TerminalWindow();
      return focus != 0 && (focus == terminal || IsInside(focus, terminal));
    })) << "the terminal never had the focus";
    Key("Escape");
  }
  bool IsInside(Window window, Window ancestor) {
    for (int depth = 0; window != 0 && depth < 8; ++depth) {
      Window root = 0, up = 0, *children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display_, window, &root, &up, &children, &count) == 0) return false;
      if (children != nullptr) XFree(children);
      if (up == ancestor) return true;
      window = up;
    }
    return false;
  }

  std::unique_ptr<TemporaryFolder> folder_;
  Box cells_;        // the text area's top left and one cell's size
  Box picture_box_;  // where the picture was
};

TEST_P(XTerminalTest, TitleAsTextThenTheRunsPictureThenEscapeGivesTheTerminalBack) {
  StartTerminal();
  const std::unique_ptr<console::Screen> title = TitleScreen();
  std::optional<Screenshot> last;
  ASSERT_TRUE(Eventually(
      [&] {
        last = Shoot();
        return ShowsTitleAsText(*last, *title);
      },
      kStartPatience))
      << (Keep(*last), "no title as text; ") << ProgramErrors() << ReadFile(Folder() / "errors");
  // The run's picture, each pixel in its place: a screen of the run that read noon, found after
  // the figures drawn so far, once there are a few. At four figures a second the picture mostly
  // stands still between two, so a look that caught a frame half-drawn is followed by a whole
  // one.
  std::optional<std::uint64_t> figures;
  const bool pictured = Eventually(
      [&] {
        last = Shoot();
        const std::optional<Picture> picture = SeeTerminalPicture(*last);
        if (!picture) return false;
        figures = FigureFinder({*picture}, 1000).Find({12, 0, 0, 0}).front();
        return figures.has_value() && *figures >= kFewFigures;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(100));
  if (!pictured && last) Keep(*last);
  ASSERT_TRUE(pictured) << "no picture of the run; " << ReadFile(Folder() / "errors");
  std::printf("the picture of the run after %llu figures, at %d,%d\n",
              static_cast<unsigned long long>(*figures), picture_box_.left, picture_box_.top);
  // Within the text area, below the cells the title used.
  EXPECT_GE(picture_box_.left, cells_.left);
  EXPECT_GE(picture_box_.top, cells_.top);

  TypeEscape();
  ASSERT_TRUE(Eventually([&] { return fs::exists(Folder() / "done"); }, std::chrono::seconds(30)))
      << "the program did not end; " << ReadFile(Folder() / "errors");
  EXPECT_EQ(ReadFile(Folder() / "status"), "0\n") << ReadFile(Folder() / "errors");
  EXPECT_EQ(ReadFile(Folder() / "after"), ReadFile(Folder() / "before"));
  EXPECT_EQ(ReadFile(Folder() / "unread"), "") << "bytes left for the shell";
  // The picture is gone, and the shell's marker stands alone on the terminal.
  EXPECT_TRUE(Eventually([&] {
    last = Shoot();
    return ShowsMarkerAlone(*last);
  })) << "the terminal does not show the shell's marker alone";
  if (HasFailure() && last) Keep(*last);
}

// Both in their own settings only, their window's size in cells, in the screen's corner.
INSTANTIATE_TEST_SUITE_P(
    Terminals, XTerminalTest,
    testing::Values(TerminalCase{"xterm",
                                 {"xterm", "-ti", "vt340", "-geometry",
                                  std::to_string(kColumns) + "x" + std::to_string(kRows) + "+0+0",
                                  "-bg", kTerminalBackgroundName, "-fg", "white", "-T",
                                  kTerminalTitle, "-e"},
                                 {}},
                    // OpenGL drawn by the processor: Xvfb has no graphics card. No remote control,
                    // no bell, no blinking cursor, the cells from the window's top left corner;
                    // its Python writes no bytecode into the system's folders, as root could.
                    TerminalCase{"kitty",
                                 {"kitty",
                                  "--config",
                                  "NONE",
                                  "--title",
                                  kTerminalTitle,
                                  "-o",
                                  "linux_display_server=x11",
                                  "-o",
                                  std::string("background=") + kTerminalBackgroundName,
                                  "-o",
                                  "foreground=#ffffff",
                                  "-o",
                                  "initial_window_width=" + std::to_string(kColumns) + "c",
                                  "-o",
                                  "initial_window_height=" + std::to_string(kRows) + "c",
                                  "-o",
                                  "remember_window_size=no",
                                  "-o",
                                  "placement_strategy=top-left",
                                  "-o",
                                  "window_padding_width=0",
                                  "-o",
                                  "allow_remote_control=no",
                                  "-o",
                                  "enable_audio_bell=no",
                                  "-o",
                                  "cursor_blink_interval=0",
                                  "-o",
                                  "update_check_interval=0"},
                                 {"LIBGL_ALWAYS_SOFTWARE=1", "PYTHONDONTWRITEBYTECODE=1"}}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testing_support
