// The render tool run as a user runs it: its listing, its image and its complaints.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using testing_support::ChildResult;
using testing_support::RunChild;

namespace fs = std::filesystem;

ChildResult Render(const std::vector<std::string>& arguments) {
  static const std::string tool = QT_RENDER_TOOL;
  std::vector<std::string> command{tool};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunChild(command);
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quibel-render-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TemporaryFolder() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  bool Empty() const { return fs::is_empty(path_); }

 private:
  fs::path path_;
};

struct Image {
  png_uint_32 width = 0, height = 0;
  std::vector<png_byte> rgb;
  std::array<png_byte, 3> At(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

Image ReadPng(const fs::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return image;
  png.format = PNG_FORMAT_RGB;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0) {
    image.width = png.width;
    image.height = png.height;
  }
  png_image_free(&png);
  return image;
}

TEST(RenderToolTest, ListsTheBatchStartAndTheFirstFigures) {
  const ChildResult run = Render({"--clock", "12:00:00.50", "--figures", "5", "--list"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "clear\n"
            "circle 501 209 32 10\n"
            "circle 368 419 114 7\n"
            "rectangle 747 318 84 44 10\n"
            "rectangle 134 200 42 99 4\n"
            "rectangle 203 57 42 30 5\n");
}

TEST(RenderToolTest, CountsFiguresAcrossBatchesAndEndsOnEscape) {
  const ChildResult batches = Render({"--clock", "00:00:00.00", "--figures", "1753", "--list"});
  EXPECT_EQ(batches.exit_status, 0);
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; (next = batches.out.find('\n', at)) != std::string::npos;
       at = next + 1) {
    lines.push_back(batches.out.substr(at, next - at));
  }
  ASSERT_EQ(lines.size(), 1753u + 2);
  EXPECT_EQ(lines[0], "clear");
  EXPECT_EQ(lines[1752], "clear");
  EXPECT_NE(lines.back(), "end");

  // Two keys before Escape: the third rectangle ends the run, before figure 100.
  const ChildResult keys =
      Render({"--clock", "12:00:00.50", "--figures", "100", "--keys", "ab\x1b", "--list"});
  EXPECT_EQ(keys.exit_status, 0);
  EXPECT_TRUE(keys.out.ends_with("rectangle 203 57 42 30 5\nend\n")) << keys.out;
}

TEST(RenderToolTest, WritesTheScreenInPaletteColours) {
  TemporaryFolder folder;
  const fs::path out = folder / "frame.png";
  const ChildResult run =
      Render({"--clock", "12:00:00.50", "--figures", "2", "--out", out.string()});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Image image = ReadPng(out);
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  using Rgb = std::array<png_byte, 3>;
  // The first circle's lowest point, colour 10; the second circle's top, colour 7; the third
  // figure, a rectangle at x 747, lies off the screen.
  EXPECT_EQ(image.At(501, 241), (Rgb{85, 255, 85}));
  EXPECT_EQ(image.At(368, 305), (Rgb{170, 170, 170}));
  EXPECT_EQ(image.At(501, 209), (Rgb{0, 0, 0}));
  int lit = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) lit += image.At(x, y) != Rgb{0, 0, 0};
  }
  // Two circle outlines' worth of pixels, nothing else.
  EXPECT_GT(lit, 100);
  EXPECT_LT(lit, 1100);
}

struct BadArguments {
  const char* name;
  std::vector<std::string> arguments;
  const char* complaint;  // a part of the one line on standard error
};

TEST(RenderToolTest, BadArgumentsAreNamedAndLeaveNoFile) {
  TemporaryFolder folder;
  const std::string out = (folder / "x.png").string();
  const std::string unwritable = (folder / "missing" / "x.png").string();
  const BadArguments cases[] = {
      {"unknown option", {"--clock", "12:00:00.00", "--figures", "1", "--fast"}, "--fast"},
      {"missing value", {"--clock", "12:00:00.00", "--figures"}, "--figures"},
      {"no clock", {"--figures", "3", "--out", out}, "--clock"},
      {"no count", {"--clock", "12:00:00.00", "--out", out}, "--figures"},
      {"hour 24", {"--clock", "24:00:00.00", "--figures", "1", "--out", out}, "24:00:00.00"},
      {"minute 60", {"--clock", "12:60:00.00", "--figures", "1", "--out", out}, "12:60:00.00"},
      {"no hundredths", {"--clock", "12:00:00", "--figures", "1", "--out", out}, "12:00:00"},
      {"one-digit hour", {"--clock", "1:00:00.00", "--figures", "1", "--out", out}, "1:00:00.00"},
      {"zero figures", {"--clock", "12:00:00.00", "--figures", "0", "--out", out}, "'0'"},
      {"negative figures", {"--clock", "12:00:00.00", "--figures", "-3", "--out", out}, "-3"},
      {"fraction", {"--clock", "12:00:00.00", "--figures", "2.5", "--out", out}, "2.5"},
      {"huge", {"--clock", "12:00:00.00", "--figures", "99999999999999999999"}, "9999"},
      {"unwritable file",
       {"--clock", "12:00:00.00", "--figures", "1", "--out", unwritable},
       "missing"},
  };
  for (const BadArguments& bad : cases) {
    const ChildResult run = Render(bad.arguments);
    EXPECT_EQ(run.exit_status, 2) << bad.name;
    EXPECT_EQ(run.out, "") << bad.name;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << bad.name << ": " << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << bad.name;
    EXPECT_NE(run.err.find(bad.complaint), std::string::npos) << bad.name << ": " << run.err;
    EXPECT_TRUE(folder.Empty()) << bad.name;
  }
}

TEST(RenderToolTest, HelpPrintsTheUsage) {
  const ChildResult run = Render({"--help"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(run.out.starts_with(
      "Usage: quibel-tanvor-render --clock HH:MM:SS.CC --figures N [--keys TEXT] [--list] "
      "[--out FILE.png]\n"))
      << run.out;
}

}  // namespace
