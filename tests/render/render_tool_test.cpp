// The render tool run as a user runs it: its listing, its image and its complaints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/reference.h"
#include "tests/support/temporary_folder.h"

namespace {

using testing_support::ChildResult;
using testing_support::ReferenceCanvas;
using testing_support::RunChild;

namespace fs = std::filesystem;

std::vector<std::string> RenderCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{QUIBEL_RENDER_TOOL};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

ChildResult Render(const std::vector<std::string>& arguments) {
  return RunChild(RenderCommand(arguments));
}

// The same, its files no larger than a kilobyte: the image's writing fails part-way.
ChildResult RenderWithSmallFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"/bin/sh", "-c", "ulimit -f 1 && trap '' XFSZ && exec \"$@\"",
                                   "sh"};
  const std::vector<std::string> tool = RenderCommand(arguments);
  command.insert(command.end(), tool.begin(), tool.end());
  return RunChild(command);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run so long that only a failure can end it in a test's lifetime.
const std::vector<std::string> kEndlessListing = {"--clock", "12:00:00.50", "--figures",
                                                  "1000000000000000000", "--list"};
constexpr std::chrono::seconds kPatience{60};

using testing_support::TemporaryFolder;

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

struct ImageCase {
  const char* clock;
  const char* figures;
};

// The image is the plainest drawing of the figures the listing names, pixel for pixel, at batch
// starts and ends, mid-batch and after many batches: the figures may be drawn however fast, but
// never otherwise.
TEST(RenderToolTest, TheImageIsThePlainDrawingOfTheListedFigures) {
  const ImageCase cases[] = {{"00:00:00.00", "1"},     {"12:00:00.50", "1751"},
                             {"12:00:00.50", "1752"},  {"23:59:59.99", "4000"},
                             {"07:13:42.17", "60001"}, {"18:30:00.25", "123457"}};
  // The palette's colours as the image holds them: 6-bit levels 0, 21, 42, 63 as 0, 85, 170, 255.
  constexpr std::array<std::array<png_byte, 3>, 16> kColours = {{{0, 0, 0},
                                                                 {0, 0, 170},
                                                                 {0, 170, 0},
                                                                 {0, 170, 170},
                                                                 {170, 0, 0},
                                                                 {170, 0, 170},
                                                                 {170, 85, 0},
                                                                 {170, 170, 170},
                                                                 {85, 85, 85},
                                                                 {85, 85, 255},
                                                                 {85, 255, 85},
                                                                 {85, 255, 255},
                                                                 {255, 85, 85},
                                                                 {255, 85, 255},
                                                                 {255, 255, 85},
                                                                 {255, 255, 255}}};
  TemporaryFolder folder;
  for (const ImageCase& c : cases) {
    const fs::path out = folder / "image.png";
    const ChildResult run =
        Render({"--clock", c.clock, "--figures", c.figures, "--list", "--out", out.string()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto canvas = std::make_unique<ReferenceCanvas>();  // on the heap, being large
    std::istringstream listing(run.out);
    std::string kind;
    int figures = 0;
    while (listing >> kind) {
      if (kind == "clear") {
        canvas->Clear();
        continue;
      }
      ++figures;
      int x = 0, y = 0, a = 0, c_or_h = 0;
      listing >> x >> y >> a >> c_or_h;
      if (kind == "circle") {
        canvas->Circle(x, y, a, static_cast<std::uint8_t>(c_or_h));
        continue;
      }
      int colour = 0;
      listing >> colour;
      const auto index = static_cast<std::uint8_t>(colour);
      const int right = x + a, bottom = y + c_or_h;
      canvas->Line(x, y, right, y, index);
      canvas->Line(right, y, right, bottom, index);
      canvas->Line(right, bottom, x, bottom, index);
      canvas->Line(x, bottom, x, y, index);
    }
    ASSERT_EQ(std::to_string(figures), c.figures) << c.clock;
    const Image image = ReadPng(out);
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    int different = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        different += image.At(x, y) != kColours[canvas->pixels()[y * 640 + x]];
      }
    }
    EXPECT_EQ(different, 0) << "--clock " << c.clock << " --figures " << c.figures;
  }
}

struct BadArguments {
  const char* name;
  std::vector<std::string> arguments;
  const char* complaint;  // a part of the one line on standard error
  bool usage = true;      // a mistake on the command line, which points to --help
};

TEST(RenderToolTest, BadArgumentsAreNamedAndLeaveNoFile) {
  TemporaryFolder folder;
  const std::string out = (folder / "x.png").string();
  const std::string unwritable = (folder / "missing" / "x.png").string();
  const BadArguments cases[] = {
      {"unknown option", {"--clock", "12:00:00.00", "--figures", "1", "--fast"}, "'--fast'"},
      {"unknown short option", {"-x", "--clock", "12:00:00.00", "--figures", "1"}, "'-x'"},
      {"a word that is no option", {"--clock", "12:00:00.00", "--figures", "1", "x"}, "'x'"},
      {"a value for a switch",
       {"--clock", "12:00:00.00", "--figures", "1", "--list=yes"},
       "--list"},
      {"missing value", {"--clock", "12:00:00.00", "--figures"}, "--figures"},
      {"no clock", {"--figures", "3", "--out", out}, "--clock"},
      {"no count", {"--clock", "12:00:00.00", "--out", out}, "--figures"},
      {"hour 24", {"--clock", "24:00:00.00", "--figures", "1", "--out", out}, "24:00:00.00"},
      {"minute 60", {"--clock", "12:60:00.00", "--figures", "1", "--out", out}, "12:60:00.00"},
      {"no hundredths", {"--clock", "12:00:00", "--figures", "1", "--out", out}, "12:00:00"},
      {"one-digit hour", {"--clock", "1:00:00.00", "--figures", "1", "--out", out}, "1:00:00.00"},
      {"control characters", {"--clock", "12:00\n\x1b[2J", "--figures", "1"}, "'12:00\\n\\e[2J'"},
      {"zero figures", {"--clock", "12:00:00.00", "--figures", "0", "--out", out}, "'0'"},
      {"negative figures", {"--clock", "12:00:00.00", "--figures", "-3", "--out", out}, "-3"},
      {"fraction", {"--clock", "12:00:00.00", "--figures", "2.5", "--out", out}, "2.5"},
      {"huge", {"--clock", "12:00:00.00", "--figures", "99999999999999999999"}, "9999"},
      {"a bad figure count after an equals sign", {"--clock=12:00:00.00", "--figures=\t"}, "'\\t'"},
      {"unwritable file",
       {"--clock", "12:00:00.00", "--figures", "1", "--out", unwritable},
       "missing",
       false},
  };
  for (const BadArguments& bad : cases) {
    const ChildResult run = Render(bad.arguments);
    EXPECT_EQ(run.exit_status, 2) << bad.name;
    EXPECT_EQ(run.out, "") << bad.name;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << bad.name << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with("quibel-tanvor-render: ")) << bad.name << ": " << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << bad.name;
    EXPECT_EQ(run.err.ends_with(". Try 'quibel-tanvor-render --help'.\n"), bad.usage)
        << bad.name << ": " << run.err;
    EXPECT_NE(run.err.find(bad.complaint), std::string::npos) << bad.name << ": " << run.err;
    EXPECT_TRUE(folder.Empty()) << bad.name;
  }
}

// Each option's value may follow it as the next word or after '='.
TEST(RenderToolTest, EveryValueMayFollowItsOptionAfterAnEqualsSign) {
  const std::vector<std::vector<std::string>> spellings[] = {
      {{"--clock", "12:00:00.50", "--figures", "100", "--keys", "ab\x1b", "--list"},
       {"--clock=12:00:00.50", "--figures=100", "--keys=ab\x1b", "--list"}},
      {{"--clock", "08:15:30.00", "--figures", "300", "--out", "/dev/stdout"},
       {"--figures=300", "--out=/dev/stdout", "--clock=08:15:30.00"}},
      {{"--clock", "12:00:00.50", "--figures", "3", "--keys", "", "--list"},
       {"--clock=12:00:00.50", "--figures=3", "--keys=", "--list"}},
  };
  for (const auto& pair : spellings) {
    const ChildResult apart = Render(pair[0]);
    const ChildResult joined = Render(pair[1]);
    EXPECT_EQ(apart.exit_status, 0) << apart.err;
    EXPECT_EQ(joined.exit_status, 0) << joined.err;
    EXPECT_FALSE(apart.out.empty());
    EXPECT_EQ(joined.out, apart.out) << pair[1][0];
  }
}

struct OutTarget {
  const char* name;
  // Makes what is found at the target in `folder` and gives the --out argument.
  std::function<std::string(const fs::path& folder)> make;
  bool write_cut_short;  // the tool's files may hold no more than a kilobyte
  bool succeeds;
  // Checks what is found in `folder` after the run.
  std::function<void(const fs::path& folder)> check;
};

const std::string kOldPicture = "an older picture";

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

bool IsScreenPng(const fs::path& path) {
  const Image image = ReadPng(path);
  return image.width == 640 && image.height == 480;
}

// Where the symbolic link `link` points; empty when it is none.
fs::path LinkTarget(const fs::path& link) {
  std::error_code error;
  return fs::read_symlink(link, error);
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(RenderToolTest, TheImageReplacesAFileOnlyWhenWholeAndNothingFoundThereIsRemoved) {
  const mode_t mask = umask(0);
  umask(mask);
  const auto mode_of = [](const fs::path& path) {
    struct stat found {};
    stat(path.c_str(), &found);
    return found.st_mode & 07777;
  };
  const auto make_picture = [](const fs::path& folder) {
    WriteText(folder / "picture.png", kOldPicture);
    chmod((folder / "picture.png").c_str(), 0640);
    return (folder / "picture.png").string();
  };
  const auto make_link = [&](const fs::path& folder) {
    make_picture(folder);
    fs::create_symlink("picture.png", folder / "link.png");
    return (folder / "link.png").string();
  };
  const auto picture_is_old = [&](const fs::path& folder) {
    EXPECT_EQ(ReadText(folder / "picture.png"), kOldPicture);
    EXPECT_EQ(mode_of(folder / "picture.png"), 0640u);
  };
  const auto picture_is_new = [&](const fs::path& folder) {
    EXPECT_TRUE(IsScreenPng(folder / "picture.png"));
    EXPECT_EQ(mode_of(folder / "picture.png"), 0640u) << "the old file's permissions";
  };
  const auto link_stays = [](const fs::path& folder) {
    EXPECT_EQ(LinkTarget(folder / "link.png"), "picture.png");
  };
  const OutTarget targets[] = {
      {"a new file", [](const fs::path& folder) { return (folder / "new.png").string(); }, false,
       true,
       [&](const fs::path& folder) {
         EXPECT_EQ(Names(folder), std::set<std::string>{"new.png"});
         EXPECT_TRUE(IsScreenPng(folder / "new.png"));
         EXPECT_EQ(mode_of(folder / "new.png"), 0666u & ~mask);
       }},
      {"a new file cut short", [](const fs::path& folder) { return (folder / "new.png").string(); },
       true, false,
       [](const fs::path& folder) { EXPECT_EQ(Names(folder), std::set<std::string>{}); }},
      {"an older picture", make_picture, false, true,
       [&](const fs::path& folder) {
         EXPECT_EQ(Names(folder), std::set<std::string>{"picture.png"});
         picture_is_new(folder);
       }},
      {"an older picture, cut short", make_picture, true, false,
       [&](const fs::path& folder) {
         EXPECT_EQ(Names(folder), std::set<std::string>{"picture.png"});
         picture_is_old(folder);
       }},
      {"a link to an older picture", make_link, false, true,
       [&](const fs::path& folder) {
         EXPECT_EQ(Names(folder), (std::set<std::string>{"link.png", "picture.png"}));
         link_stays(folder);
         picture_is_new(folder);
       }},
      {"a link to an older picture, cut short", make_link, true, false,
       [&](const fs::path& folder) {
         EXPECT_EQ(Names(folder), (std::set<std::string>{"link.png", "picture.png"}));
         link_stays(folder);
         picture_is_old(folder);
       }},
      {"a link to a full device",
       [](const fs::path& folder) {
         fs::create_symlink("/dev/full", folder / "full");
         return (folder / "full").string();
       },
       false, false,
       [](const fs::path& folder) {
         EXPECT_EQ(Names(folder), std::set<std::string>{"full"});
         EXPECT_EQ(LinkTarget(folder / "full"), "/dev/full");
       }},
  };
  for (const OutTarget& target : targets) {
    SCOPED_TRACE(target.name);
    TemporaryFolder folder;
    const fs::path where = folder / "";
    const std::vector<std::string> arguments = {"--clock", "12:00:00.50", "--figures",
                                                "300",     "--out",       target.make(where)};
    const ChildResult run =
        target.write_cut_short ? RenderWithSmallFiles(arguments) : Render(arguments);
    if (target.succeeds) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(run.err.starts_with("quibel-tanvor-render: cannot write '")) << run.err;
    }
    target.check(where);
  }
}

TEST(RenderToolTest, TheImageGoesThroughAPipeAsItIs) {
  const ChildResult run =
      Render({"--clock", "12:00:00.50", "--figures", "300", "--out", "/dev/stdout"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("\x89PNG\r\n\x1a\n")) << run.out.size() << " bytes";
  TemporaryFolder folder;
  WriteText(folder / "piped.png", run.out);
  EXPECT_TRUE(IsScreenPng(folder / "piped.png"));
}

// The listing on standard output and the image written to the same file would lose the
// listing: the image replaces the file.
TEST(RenderToolTest, AListingIntoTheImagesOwnFileIsRefused) {
  TemporaryFolder folder;
  const std::string same = (folder / "same.png").string();
  const std::vector<std::string> command = {"/bin/sh",
                                            "-c",
                                            "exec \"$@\" > " + same,
                                            "sh",
                                            QUIBEL_RENDER_TOOL,
                                            "--clock",
                                            "12:00:00.50",
                                            "--figures",
                                            "5",
                                            "--list",
                                            "--out",
                                            same};
  const ChildResult into_file = RunChild(command);
  EXPECT_EQ(into_file.exit_status, 2);
  EXPECT_EQ(std::count(into_file.err.begin(), into_file.err.end(), '\n'), 1) << into_file.err;
  EXPECT_NE(into_file.err.find("same.png"), std::string::npos) << into_file.err;
  EXPECT_TRUE(ReadText(same).empty()) << "the shell's empty file is left as it was";

  const ChildResult into_pipe =
      Render({"--clock", "12:00:00.50", "--figures", "5", "--list", "--out", "/dev/stdout"});
  EXPECT_EQ(into_pipe.exit_status, 2);
  EXPECT_TRUE(into_pipe.out.empty()) << into_pipe.out.size() << " bytes";
  EXPECT_NE(into_pipe.err.find("/dev/stdout"), std::string::npos) << into_pipe.err;

  // Without --list, standard output is not written, and the image may go there.
  const ChildResult image_only =
      RunChild({"/bin/sh", "-c", "exec \"$@\" > " + same, "sh", QUIBEL_RENDER_TOOL, "--clock",
                "12:00:00.50", "--figures", "5", "--out", same});
  EXPECT_EQ(image_only.exit_status, 0) << image_only.err;
  EXPECT_TRUE(IsScreenPng(same));
}

enum class Listing { kFullDevice, kClosed, kReaderGone };

struct ListingCase {
  const char* name;
  Listing listing;
  bool default_sigpipe;
  int signal;             // the signal that ends the run, or 0
  const char* complaint;  // otherwise, a part of the one line on standard error
};

TEST(RenderToolTest, AListingThatCannotBeWrittenEndsTheRunAtOnce) {
  const ListingCase cases[] = {
      {"a full device", Listing::kFullDevice, false, 0, "No space left on device"},
      {"standard output closed", Listing::kClosed, false, 0, "Bad file descriptor"},
      {"the reader gone", Listing::kReaderGone, true, SIGPIPE, ""},
      {"the reader gone, SIGPIPE ignored", Listing::kReaderGone, false, 0, "Broken pipe"},
  };
  // Ignored here, and so in each run unless set back to its default for it.
  signal(SIGPIPE, SIG_IGN);
  for (const ListingCase& test : cases) {
    SCOPED_TRACE(test.name);
    TemporaryFolder folder;
    const int error = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(error, 0);
    int output = -1;
    int reader = -1;
    if (test.listing == Listing::kFullDevice) output = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (test.listing == Listing::kReaderGone) {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      reader = ends[0];
      output = ends[1];
    }
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    testing_support::ChildStart start;
    start.default_sigpipe = test.default_sigpipe;
    const pid_t pid =
        testing_support::StartChildOn(RenderCommand(kEndlessListing), input, output, error, start);
    close(input);
    close(error);
    if (output >= 0) close(output);
    if (reader >= 0) {
      // As `head -1` does: the first line, then gone.
      char byte = 0;
      std::string first;
      while (read(reader, &byte, 1) == 1 && byte != '\n') first += byte;
      EXPECT_EQ(first, "clear");
      close(reader);
    }
    const std::optional<ChildResult> run = testing_support::AwaitChild(pid, kPatience);
    ASSERT_TRUE(run) << "still listing";
    const std::string err = ReadText(folder / "err");
    if (test.signal != 0) {
      EXPECT_EQ(run->signal, test.signal);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(run->exit_status, 2);
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find(test.complaint), std::string::npos) << err;
    }
  }
}

TEST(RenderToolTest, HelpAndVersionAnswerWhereverTheyStand) {
  const std::string usage =
      "Usage: quibel-tanvor-render --clock HH:MM:SS.CC --figures N [OPTION]...\n";
  const std::string version = "quibel-tanvor-render " QUIBEL_PROJECT_VERSION "\n";
  const struct {
    std::vector<std::string> arguments;
    const std::string& answer;  // the whole answer, or for --help its first line
  } cases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--fast", "x", "--help"}, usage},
      {{"--clock", "nonsense", "-h", "--version"}, usage},
      {{"--version"}, version},
      {{"-V", "--help"}, version},
      {{"--figures", "0", "--version"}, version},
  };
  for (const auto& test : cases) {
    const ChildResult run = Render(test.arguments);
    EXPECT_EQ(run.exit_status, 0) << test.arguments[0];
    EXPECT_EQ(run.err, "") << test.arguments[0];
    EXPECT_TRUE(run.out.starts_with(test.answer)) << run.out;
    if (&test.answer == &version) {
      EXPECT_EQ(run.out, version);
    }
  }
  const ChildResult help = Render({"--help"});
  EXPECT_NE(help.out.find("\nOptions:\n"), std::string::npos) << help.out;
  for (const char* option :
       {"--clock HH:MM:SS.CC", "--figures N", "--keys TEXT", "--list", "--out FILE", "--seconds S",
        "--speed N", "--fps F", "-h, --help", "-V, --version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
