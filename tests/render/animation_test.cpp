// The render tool's animations, decoded as a viewer decodes them: each frame laid over the ones
// before, and compared with the tool's own picture at that figure count.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildResult;
using testing_support::RunChild;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
using Rgb = std::array<std::uint8_t, 3>;
using Picture = std::vector<Rgb>;

ChildResult Render(const std::vector<std::string>& arguments) {
  // The build must define this macro as the tool's path; it is the first word of the command, with
  // the arguments after it in their order.
  std::vector<std::string> command{QUIBEL_RENDER_TOOL};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunChild(command);
}

using Folder = testing_support::TemporaryFolder;

// Gives an empty picture when the file can't be read or has another size. That never equals a
// decoded frame, so a comparison with it fails instead of passing by accident.
Picture ReadPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
  // The format has to be set between the two read calls: the first fills in the file's own format,
  // and PNG_IMAGE_SIZE counts the bytes from the one set here, three to a pixel.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
  const bool read = png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) != 0;
  png_image_free(&png);
  if (!read || png.width != kWidth || png.height != kHeight) return {};
  Picture picture(kWidth * kHeight);
  for (std::size_t at = 0; at < picture.size(); ++at) {
    picture[at] = {bytes[at * 3], bytes[at * 3 + 1], bytes[at * 3 + 2]};
  }
  return picture;
}

// The render tool's picture after `figures` figures of the run at 12:00:00.50.
Picture PictureAfter(const Folder& folder, std::uint64_t figures) {
  // The count is in the name, so pictures for several counts can lie in one folder without
  // replacing each other.
  const std::string out = folder / ("after-" + std::to_string(figures) + ".png");
  const ChildResult run =
      Render({"--clock", "12:00:00.50", "--figures", std::to_string(figures), "--out", out});
  // EXPECT and not ASSERT, since ASSERT returns without a value and works only in void functions.
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return ReadPng(out);
}

// Frames and delays run in step: the delay at an index belongs to the frame at that index. Both
// stay empty when the file can't be decoded or has the wrong size, so tests check for that before
// they use them.
struct Animation {
  std::vector<Picture> frames;  // each as a viewer shows it, over the frames before
  std::vector<int> delays;      // hundredths of a second
  bool loops = false;
};

Animation ReadGif(const std::string& path) {
  Animation animation;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return animation;
  if (DGifSlurp(gif) == GIF_OK && gif->SWidth == kWidth && gif->SHeight == kHeight) {
    // One canvas lasts through all the frames, because a frame may cover only a rectangle and
    // leave the rest as it was. It starts black, and disposal methods are not applied.
    Picture canvas(kWidth * kHeight, Rgb{0, 0, 0});
    for (int index = 0; index < gif->ImageCount; ++index) {
      const SavedImage& image = gif->SavedImages[index];
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, index, &control);
      // A frame's own colour table goes before the one shared by the file.
      const ColorMapObject* map =
          image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
      const GifImageDesc& where = image.ImageDesc;
      for (int y = 0; y < where.Height; ++y) {
        for (int x = 0; x < where.Width; ++x) {
          const int colour = image.RasterBits[y * where.Width + x];
          // A transparent pixel keeps what earlier frames drew. Without a transparent colour
          // giflib reports -1, which no raster index equals.
          if (colour == control.TransparentColor) continue;
          const GifColorType rgb = map->Colors[colour];
          // The raster counts from the frame's own corner: with Left 5 and Top 10, its pixel (2,
          // 0) lands at 10 * 640 + 5 + 2 = 6407.
          canvas[(where.Top + y) * kWidth + where.Left + x] = {rgb.Red, rgb.Green, rgb.Blue};
        }
      }
      animation.frames.push_back(canvas);
      animation.delays.push_back(control.DelayTime);
      for (int block = 0; block < image.ExtensionBlockCount; ++block) {
        const ExtensionBlock& extension = image.ExtensionBlocks[block];
        // The looping mark is an application extension with this 11-byte name, attached to one of
        // the images; once found it stays set. The number of repeats is not read.
        animation.loops |=
            extension.Function == APPLICATION_EXT_FUNC_CODE && extension.ByteCount == 11 &&
            std::string(reinterpret_cast<char*>(extension.Bytes), 11) == "NETSCAPE2.0";
      }
    }
  }
  DGifCloseFile(gif, &error);
  return animation;
}

// Which frame of the animation is shown `hundredths` after its start.
std::size_t FrameAt(const Animation& animation, int hundredths) {
  // The running total is the moment the current frame ends, and that moment belongs to the next
  // one: with delays 4, 4, 4, time 3 gives frame 0 and time 4 gives frame 1. A time at or past the
  // end gives the frame count, which is no valid index, so callers must check it.
  int end = 0;
  for (std::size_t frame = 0; frame < animation.delays.size(); ++frame) {
    end += animation.delays[frame];
    if (hundredths < end) return frame;
  }
  return animation.delays.size();
}

TEST(AnimationTest, EachFrameIsThePictureOfTheFiguresDueBeforeIt) {
  Folder folder;
  const std::string out = folder / "run.gif";
  const ChildResult run = Render(
      {"--clock", "12:00:00.50", "--speed", "1751", "--fps", "25", "--seconds", "2", "--out", out});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Animation animation = ReadGif(out);
  ASSERT_FALSE(animation.frames.empty());
  EXPECT_TRUE(animation.loops);
  EXPECT_EQ(std::accumulate(animation.delays.begin(), animation.delays.end(), 0), 200);
  // Frame k, shown from k / 25 s on, holds the figures due before then, one each 1/1751 s:
  // ceil(k * 1751 / 25) of them. Frames 25 and 26 hold the whole first batch and the wipe.
  const struct {
    int frame;
    std::uint64_t figures;
  } cases[] = {{1, 71}, {10, 701}, {25, 1751}, {26, 1822}, {49, 3432}};
  for (const auto& expected : cases) {
    SCOPED_TRACE("frame " + std::to_string(expected.frame));
    // At 25 frames a second a frame lasts 4 hundredths. Looking it up by time and not by index
    // holds even if the file stores equal frames once with a longer delay. For frame 10, 10 * 1751
    // / 25 = 700.4, so 701 figures are due.
    const std::size_t shown = FrameAt(animation, expected.frame * 4);
    ASSERT_LT(shown, animation.frames.size());
    EXPECT_TRUE(animation.frames[shown] == PictureAfter(folder, expected.figures));
  }
  // Before the first figure is due the screen is black.
  EXPECT_TRUE(
      std::all_of(animation.frames[0].begin(), animation.frames[0].end(), [](const Rgb& pixel) {
        return pixel == Rgb{0, 0, 0};
      }));
}

TEST(AnimationTest, FrameLengthsAddUpToTheSecondsAtAnyRate) {
  // 30 frames a second are 3 1/3 hundredths each; a figure every two frames repeats frames.
  const struct {
    const char* speed;
    const char* fps;
    const char* seconds;
    int hundredths;
  } cases[] = {{"1751", "30", "1", 100}, {"15", "30", "2", 200}, {"1", "7", "3", 300}};
  for (const auto& pace : cases) {
    SCOPED_TRACE(std::string(pace.speed) + " figures/s at " + pace.fps + " frames/s");
    Folder folder;
    const ChildResult run =
        Render({"--clock", "12:00:00.50", "--speed", pace.speed, "--fps", pace.fps, "--seconds",
                pace.seconds, "--out", folder / "run.gif"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const Animation animation = ReadGif(folder / "run.gif");
    ASSERT_FALSE(animation.delays.empty());
    // Rounding each frame by itself would drift: 30 frames of 3 make only 90 hundredths, and 21
    // frames of 14 only 294 of 300. The remainders have to be carried along.
    EXPECT_EQ(std::accumulate(animation.delays.begin(), animation.delays.end(), 0),
              pace.hundredths);
    // No frame so short that viewers would slow it down.
    EXPECT_GE(*std::min_element(animation.delays.begin(), animation.delays.end()), 2);
  }
}

TEST(AnimationTest, EscapeAmongTheKeysEndsTheAnimationWithTheLastFigure) {
  Folder folder;
  // Escape typed ahead ends the run after its first rectangle, the third figure.
  const ChildResult run = Render({"--clock", "12:00:00.50", "--speed", "10", "--fps", "10",
                                  "--seconds", "5", "--keys", "\x1b", "--out", folder / "run.gif"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const Animation animation = ReadGif(folder / "run.gif");
  ASSERT_FALSE(animation.frames.empty());
  // The file must stop with the run and not be filled up to the 5 seconds asked for.
  EXPECT_LT(std::accumulate(animation.delays.begin(), animation.delays.end(), 0), 500);
  // The reference comes from a run without keys, stopped by --figures at 3, so the two endings are
  // checked against each other.
  EXPECT_TRUE(animation.frames.back() == PictureAfter(folder, 3));
}

TEST(AnimationTest, BadValuesAreOneLineAndLeaveNoFile) {
  Folder folder;
  const std::string gif = folder / "run.gif";
  const std::vector<std::string> clock = {"--clock", "12:00:00.50"};
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    // Text the error must contain: the refused value in quotes, or the option or path at fault.
    const char* complaint;
  } cases[] = {
      {"no length", {"--out", gif}, "--seconds"},
      {"zero seconds", {"--seconds", "0", "--out", gif}, "'0'"},
      {"fraction of seconds", {"--seconds", "1.5", "--out", gif}, "'1.5'"},
      {"too long", {"--seconds", "3601", "--out", gif}, "'3601'"},
      {"zero frames", {"--seconds", "1", "--fps", "0", "--out", gif}, "--fps"},
      {"too many frames", {"--seconds", "1", "--fps", "51", "--out", gif}, "'51'"},
      {"full speed", {"--seconds", "1", "--speed", "max", "--out", gif}, "'max'"},
      {"too fast", {"--seconds", "1", "--speed", "100000001", "--out", gif}, "--speed"},
      {"figures too", {"--seconds", "1", "--figures", "5", "--out", gif}, "--figures"},
      {"no animation", {"--figures", "5", "--speed", "10", "--out", folder / "x.png"}, ".gif"},
      {"unwritable", {"--seconds", "1", "--out", folder / "missing/run.gif"}, "missing"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    // Each case starts from the same valid clock, so only its own arguments can be the cause of
    // the error.
    std::vector<std::string> arguments = clock;
    arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
    const ChildResult run = Render(arguments);
    EXPECT_EQ(run.exit_status, 2);
    // Exactly one line break: no message at all fails as well as a longer one.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(bad.complaint), std::string::npos) << run.err;
    // The folder serves all the cases, so it must be empty after each one; a file left behind
    // would fail the later cases too.
    EXPECT_TRUE(folder.Empty());
  }
}

}  // namespace
