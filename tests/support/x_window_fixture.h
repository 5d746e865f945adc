// The program in a real X server: a fixture that starts Xvfb (with openbox, unless the screen
// has no window manager), starts the program in it, drives it with xdotool and sees it through
// screenshots. Include it after GoogleTest and the project's headers: Xlib's macros (None, Bool)
// would clash with their names. QUIBEL_PROGRAM names the program and QUIBEL_TEST_HOME the X
// programs' home.
#pragma once

#include <gtest/gtest.h>
// clang-format off
#include "hosts/picture/font_glyphs.h"
#include "hosts/picture/frame.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

inline constexpr std::uint32_t kGrey = 0xAAAAAA;
// Start-ups on a fresh machine are slow the first time: the window manager builds its font cache,
// the program's OpenGL driver its shader cache.
inline constexpr milliseconds kStartPatience{60000};

// An X screen, and where the 4:3 picture stands on it.
struct ScreenSize {
  int width, height;
  int picture_left, picture_top, picture_width, picture_height;
  // The graphics screen's whole enlargement, when it fills the picture exactly; 0 when smoothed.
  int graphics_scale;
  // The text screen's whole enlargement across, when its 720 columns fill the picture's width
  // exactly; 0 when smoothed.
  int text_scale_across;
  // Whether a window manager (openbox) runs on the screen.
  bool managed = true;
};
// 1280 x 960 with 60 pixels of black bar either side: the graphics screen's pixels exactly
// doubled, the text screen's 720 x 400 enlarged to 720 x 800 and smoothed.
inline constexpr ScreenSize kDefaultScreen{1400, 960, 60, 0, 1280, 960, 2, 0};

struct Rgb {
  int red, green, blue;
};
inline Rgb Split(std::uint32_t pixel) {
  return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

// Windows may vanish while the test looks at them: such errors are expected, not fatal.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// What a finished X server may leave in /tmp: its socket and its lock file.
struct ServerFiles {
  std::string socket, lock;
};

class XWindowTest : public ::testing::Test {
 protected:
  explicit XWindowTest(ScreenSize size = kDefaultScreen) : size_(size) {}

  void SetUp() override {
    // The X programs' home, caches and settings in the build folder: the user's own stay
    // untouched, and their settings do not change what the tests see.
    const std::filesystem::path home = QUIBEL_TEST_HOME;
    for (const char* folder : {".cache", ".config", ".local/share", ".local/state"})
      std::filesystem::create_directories(home / folder);
    environment_ = {"HOME=" + home.string(), "XDG_CACHE_HOME=" + (home / ".cache").string(),
                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                    "XDG_DATA_HOME=" + (home / ".local/share").string(),
                    "XDG_STATE_HOME=" + (home / ".local/state").string()};

    int display_pipe[2];
    ASSERT_EQ(pipe(display_pipe), 0);
    std::vector<std::string> server_command = {
        "Xvfb",
        "-displayfd",
        std::to_string(display_pipe[1]),
        "-screen",
        "0",
        std::to_string(size_.width) + "x" + std::to_string(size_.height) + "x24",
        "-nolisten",
        "tcp",
        "-noreset"};
    server_command.insert(server_command.end(), server_arguments_.begin(), server_arguments_.end());
    const std::optional<pid_t> server = StartX(server_command, environment_);
    close(display_pipe[1]);
    XSetErrorHandler(IgnoreXError);
    if (!server) {
      close(display_pipe[0]);
      GTEST_SKIP() << "Xvfb cannot be started (not installed?)";
    }
    server_ = *server;
    std::string number;
    pollfd ready{display_pipe[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) == 1 && read(display_pipe[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(display_pipe[0]);
    if (number.empty()) GTEST_SKIP() << "Xvfb did not start a display";
    display_name_ = ":" + number;
    server_files_ = {"/tmp/.X11-unix/X" + number, "/tmp/.X" + number + "-lock"};
    environment_.push_back("DISPLAY=" + display_name_);
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr) << "cannot connect to " << display_name_;
    struct stat socket_info {};
    ASSERT_EQ(stat(server_files_.socket.c_str(), &socket_info), 0) << server_files_.socket;
    server_socket_inode_ = socket_info.st_ino;
    server_socket_changed_ = socket_info.st_ctim;

    if (!size_.managed) return;
    // openbox runs its start-up command once it manages windows, its theme and fonts loaded;
    // before that, a new window would wait unmapped.
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const std::optional<pid_t> manager =
        StartX({"openbox", "--startup", "echo started"}, environment_, started[1]);
    close(started[1]);
    manager_output_ = started[0];  // kept open: openbox and its children may still write to it
    ASSERT_TRUE(manager) << "openbox cannot be started";
    manager_ = *manager;
    ASSERT_TRUE(AwaitLine(manager_output_, "started", kStartPatience))
        << "openbox did not start up";
  }

  void TearDown() override {
    // Xlib ends the process when its server goes away under it.
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    for (const pid_t pid : {program_, manager_}) {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    if (manager_output_ >= 0) close(manager_output_);
    // Asked to end, the server removes its socket and lock file; killed, it would leave them.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      if (!AwaitChild(server_, kPatience)) ADD_FAILURE() << "Xvfb did not end when asked";
      ExpectServerFilesGone();
    }
    if (!errors_path_.empty()) {
      std::fputs(ProgramErrors().c_str(), stderr);  // for a failure's reader
      unlink(errors_path_.c_str());
    }
  }

  // The X server goes away under the program, as when the desktop is stopped; the test's own
  // connection is closed first.
  void StopServer() {
    XCloseDisplay(display_);
    display_ = nullptr;
    kill(server_, SIGTERM);
    ASSERT_TRUE(AwaitChild(server_, kPatience)) << "Xvfb did not end when asked";
    ExpectServerFilesGone();
    server_ = 0;
  }

  // Once the server has ended, its socket (unless another server has taken the display number
  // since, whose socket may even have the freed inode's number) and its lock file are gone.
  void ExpectServerFilesGone() {
    struct stat socket_info {};
    EXPECT_FALSE(stat(server_files_.socket.c_str(), &socket_info) == 0 &&
                 socket_info.st_ino == server_socket_inode_ &&
                 socket_info.st_ctim.tv_sec == server_socket_changed_.tv_sec &&
                 socket_info.st_ctim.tv_nsec == server_socket_changed_.tv_nsec)
        << server_files_.socket << " left behind";
    std::ifstream lock(server_files_.lock);
    long owner = 0;
    EXPECT_FALSE(lock >> owner && owner == server_) << server_files_.lock << " left behind";
  }

  // With `output` (or /dev/null) as its standard output, and `terminal` as its controlling one.
  void StartProgram(const std::vector<std::string>& arguments = {},
                    const std::vector<std::string>& extra_environment = {}, int output = -1,
                    Terminal terminal = Terminal::kInherited) {
    std::vector<std::string> argv = program_prefix_;
    argv.push_back(QUIBEL_PROGRAM);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // In the sanitizers' build, the libraries SDL loads (D-Bus, Mesa) keep memory until the
    // process ends, and SDL_Quit unloads them, which leaves such leaks past naming; the leak check
    // would turn every ending's status into its own. The address and undefined-behaviour checks
    // stay on, and a library preloaded ahead of theirs is let be.
    std::vector<std::string> environment = environment_;
    environment.insert(environment.end(), {"SDL_VIDEODRIVER=x11",
                                           "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
    environment.insert(environment.end(), program_environment_.begin(), program_environment_.end());
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    char errors[] = "/tmp/qt-x-errors-XXXXXX";
    const int error = mkstemp(errors);
    ASSERT_GE(error, 0);
    errors_path_ = errors;
    const std::optional<pid_t> pid = StartX(argv, environment, output, error, terminal);
    close(error);
    ASSERT_TRUE(pid) << "the program cannot be started";
    program_ = *pid;
    ASSERT_TRUE(Eventually([&] { return IsShown(ProgramWindow()); }, kStartPatience))
        << "the window was not shown";
  }

  // What the program wrote on standard error so far.
  std::string ProgramErrors() const {
    std::ifstream in(errors_path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // How the program ended, once it ends within `patience`; nullopt while it runs on.
  std::optional<ChildResult> ProgramEnd(milliseconds patience = kPatience) {
    const std::optional<ChildResult> ended = AwaitChild(program_, patience, Overdue::kLeaveRunning);
    if (ended) program_ = 0;
    return ended;
  }
  // Waits for the program's exit and gives its status, -1 if it ended otherwise.
  std::optional<int> ProgramExit() {
    const std::optional<ChildResult> ended = ProgramEnd();
    if (!ended) return std::nullopt;
    return ended->exit_status;
  }

  void Key(const std::string& keys) {
    const std::optional<pid_t> pid = StartX({"xdotool", "key", "--delay", "0", keys}, environment_);
    ASSERT_TRUE(pid) << "xdotool cannot be started";
    const std::optional<ChildResult> ended = AwaitChild(*pid, kPatience);
    ASSERT_TRUE(ended && ended->exit_status == 0) << "xdotool key " << keys;
  }

  // Starts an X program or the program under test with `environment` added, its standard input
  // and (unless given) output the null device; nullopt when it cannot be started.
  static std::optional<pid_t> StartX(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& environment, int output = -1,
                                     int error = STDERR_FILENO,
                                     Terminal terminal = Terminal::kInherited) {
    // A character device, not a file or pipe: the program's text goes onto its screen.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return std::nullopt;
    ChildStart start;
    start.environment = environment;
    start.terminal = terminal;
    std::optional<pid_t> pid;
    try {
      pid = StartChildOn(argv, null, output >= 0 ? output : null, error, start);
    } catch (const std::runtime_error&) {
    }
    close(null);
    return pid;
  }

  // The program's own window (openbox puts a frame around it), or 0. The title goes on to name
  // the speed.
  Window ProgramWindow() {
    return Find(DefaultRootWindow(display_),
                [&](Window window) { return TitleOf(window).starts_with("Quibel Tanvor"); });
  }
  // The first window below `parent`, depth first, that `matches`; 0 for none.
  Window Find(Window parent, const std::function<bool(Window)>& matches) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      if (matches(children[i])) found = children[i];
      if (found == 0) found = Find(children[i], matches);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // The title of the program's window as a window manager shows it, in UTF-8.
  std::string WindowTitle() { return TitleOf(ProgramWindow()); }
  std::string TitleOf(Window window) {
    if (window == 0) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 256,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
      title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return title;
  }

  bool IsShown(Window window) {
    XWindowAttributes attributes{};
    return window != 0 && XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }

  std::pair<int, int> WindowSize(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    return {attributes.width, attributes.height};
  }

  // Where `window` is on the screen, and its size.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
  };
  Geometry ScreenGeometry(Window window) {
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(display_, window, &attributes) == 0) return {};
    Geometry geometry{0, 0, attributes.width, attributes.height};
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x,
                          &geometry.y, &child);
    return geometry;
  }
  // The largest 4:3 picture in the middle of `area`.
  static Geometry PictureIn(const Geometry& area) {
    Geometry picture = area;
    if (area.width * 3 >= area.height * 4) {
      picture.width = area.height * 4 / 3;
    } else {
      picture.height = area.width * 3 / 4;
    }
    picture.x += (area.width - picture.width) / 2;
    picture.y += (area.height - picture.height) / 2;
    return picture;
  }
  static std::string Describe(const Geometry& geometry) {
    return std::to_string(geometry.x) + "," + std::to_string(geometry.y) + " " +
           std::to_string(geometry.width) + " x " + std::to_string(geometry.height);
  }

  struct Screenshot {
    int width = 0;
    std::vector<std::uint32_t> pixels;
    // The request that took it, in the order of the server's work (see DrawnBefore).
    unsigned long request = 0;
    std::uint32_t At(int x, int y) const { return pixels[y * width + x]; }
    bool operator==(const Screenshot& other) const {
      return width == other.width && pixels == other.pixels;
    }
  };
  Screenshot Shoot() { return Shoot({0, 0, size_.width, size_.height}); }
  // What `area` of the screen shows; At() counts from its corner.
  Screenshot Shoot(const Geometry& area) {
    Screenshot shot;
    shot.request = NextRequest(display_);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    shot.width = area.width;
    shot.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
    // Xvfb's 24-bit screens come as 32-bit pixels in this machine's byte order: read straight, a
    // row at a time, which on a slow machine takes a fraction of the time XGetPixel takes.
    const bool straight = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          std::endian::native == std::endian::little;
    std::uint32_t* pixels = shot.pixels.data();
    for (int y = 0; y < area.height; ++y) {
      std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * area.width;
      if (straight) {
        std::memcpy(row, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                    4 * static_cast<std::size_t>(area.width));
      } else {
        for (int x = 0; x < area.width; ++x)
          row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
      }
    }
    for (std::size_t i = 0, count = shot.pixels.size(); i < count; ++i) pixels[i] &= 0xFFFFFF;
    XDestroyImage(image);
    return shot;
  }

  // From here on, the server notes when anything is drawn on the screen, each time by its own
  // clock (milliseconds): the times a present of the program reached the screen, which no slowness
  // of this test's own moves.
  void WatchDrawing() {
    int error = 0;
    ASSERT_TRUE(XDamageQueryExtension(display_, &damage_event_, &error)) << "no DAMAGE in Xvfb";
    XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
    XSync(display_, False);
  }
  // The server's time of the last drawing on the screen before it took `shot`: what the shot
  // shows was drawn by then. Nothing when nothing was drawn since WatchDrawing.
  std::optional<Time> DrawnBefore(const Screenshot& shot) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != damage_event_ + XDamageNotify) continue;
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      // An event carries the number of this connection's last request that the server had done.
      drawings_.push_back({damage.serial, damage.timestamp});
    }
    std::optional<Time> latest;
    for (const Drawing& drawing : drawings_) {
      if (drawing.request < shot.request) latest = drawing.time;
    }
    return latest;
  }

  // Keeps what the screen showed, as a PPM image named after the test, for a failure's reader.
  void Keep(const Screenshot& shot) {
    std::string name =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ppm";
    std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's name
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6 %d %d 255\n", size_.width, size_.height);
    for (const std::uint32_t pixel : shot.pixels) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                    static_cast<unsigned char>(pixel >> 8),
                                    static_cast<unsigned char>(pixel)};
      std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    const int grab = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                                   GrabModeAsync, CurrentTime);
    XUngrabKeyboard(display_, CurrentTime);
    ADD_FAILURE() << "the screen is in " << name << "; focus " << focus << ", program window "
                  << ProgramWindow() << ", keyboard grab answer " << grab;
  }

  // Whether the figures reach the four edges of `picture`.
  static bool ReachesTheEdges(const Screenshot& shot, const Geometry& picture) {
    const int left = picture.x, top = picture.y;
    const int right = left + picture.width - 1, bottom = top + picture.height - 1;
    bool left_lit = false, right_lit = false, top_lit = false, bottom_lit = false;
    for (int y = top; y <= bottom; ++y) {
      left_lit = left_lit || shot.At(left, y) != 0;
      right_lit = right_lit || shot.At(right, y) != 0;
    }
    for (int x = left; x <= right; ++x) {
      top_lit = top_lit || shot.At(x, top) != 0;
      bottom_lit = bottom_lit || shot.At(x, bottom) != 0;
    }
    return left_lit && right_lit && top_lit && bottom_lit;
  }
  // Whether every lit pixel lies inside `area`.
  static bool LitOnlyInside(const Screenshot& shot, const Geometry& area) {
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
      const int x = static_cast<int>(i) % shot.width, y = static_cast<int>(i) / shot.width;
      const bool inside =
          x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (shot.pixels[i] != 0 && !inside) return false;
    }
    return true;
  }

  // Whether the graphics screen is up: a pixel in a colour no text shows.
  static bool ShowsGraphics(const Screenshot& shot) {
    for (const std::uint32_t pixel : shot.pixels) {
      const Rgb rgb = Split(pixel);
      if (rgb.red != rgb.green || rgb.green != rgb.blue) return true;
    }
    return false;
  }

  // Whether the graphics screen's text row `row` (from 1) shows `text` in the font, at its 8 x 16
  // cells, here 16 x 32.
  bool ShowsRow(const Screenshot& shot, int row, const std::string& text) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = hosts::picture::kGlyphs[static_cast<unsigned char>(text[i])];
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x) {
          const bool set = glyph[y / 2] & (0x80 >> (x / 2));
          const int px = size_.picture_left + static_cast<int>(i) * 16 + x;
          if (shot.At(px, (row - 1) * 32 + y) != (set ? kGrey : 0u)) return false;
        }
      }
    }
    return true;
  }
  bool ShowsPrompt(const Screenshot& shot) const {
    return ShowsRow(shot, 1, "*Break*") && ShowsRow(shot, 2, "Hit any key to return to system");
  }

  // Waits until the screen stands still, and gives it. Drawing changes the picture many times a
  // second; a display slowed by a loaded machine may stand still for a moment, hence several
  // looks.
  std::optional<Screenshot> AwaitStill() {
    Screenshot halted = Shoot();
    int still = 0;
    if (!Eventually([&] {
          std::this_thread::sleep_for(milliseconds(250));
          Screenshot now = Shoot();
          still = now == halted ? still + 1 : 0;
          halted = std::move(now);
          return still == 4;
        })) {
      return std::nullopt;
    }
    return halted;
  }

  // Keys sent through xdotool go to the window with the input focus.
  bool HasFocus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus != 0 && focus == ProgramWindow();
  }

  // For a moment after its window has the focus, SDL still drops keys (it holds the focus back
  // a little, in case it goes away again), and nothing outside the program shows when that is
  // over. So the first key that has an effect shows it: `keys` are sent again until `done`, as
  // a user presses a key again. Only for keys that do no harm when they arrive twice.
  void PressUntil(const std::string& keys, const std::function<bool()>& done) {
    ASSERT_TRUE(Eventually([&] { return HasFocus(); })) << "no window with the focus";
    ASSERT_TRUE(Eventually([&] {
      Key(keys);
      return Eventually(done, milliseconds(250));
    })) << keys
        << " had no effect";
  }

  // Until the program's first frame, its window may show what the screen showed before, such as a
  // window manager's frames, in colours no graphics screen has. Where the picture is the graphics
  // screen exactly enlarged, the graphics are known by their palette.
  bool ShowsTheGraphicsScreen(const Screenshot& shot) const {
    if (!ShowsGraphics(shot)) return false;
    if (size_.graphics_scale == 0) return true;
    const auto& palette = hosts::picture::kPaletteArgb;
    return std::all_of(shot.pixels.begin(), shot.pixels.end(), [&](std::uint32_t pixel) {
      return std::any_of(palette.begin(), palette.end(),
                         [&](std::uint32_t argb) { return (argb & 0xFFFFFF) == pixel; });
    });
  }

  void StartDrawing() {
    StartProgram();
    PressUntil("space", [&] { return ShowsTheGraphicsScreen(Shoot()); });
  }

  // The text screen's cell (row, column from 1) on the picture: one of an 80 x 25 grid.
  struct CellBox {
    int left, top, right, bottom;
  };
  CellBox TextCell(int row, int column) const {
    return {size_.picture_left + (column - 1) * size_.picture_width / 80,
            size_.picture_top + (row - 1) * size_.picture_height / 25,
            size_.picture_left + column * size_.picture_width / 80,
            size_.picture_top + row * size_.picture_height / 25};
  }
  bool InPicture(int x, int y) const {
    return x >= size_.picture_left && x < size_.picture_left + size_.picture_width &&
           y >= size_.picture_top && y < size_.picture_top + size_.picture_height;
  }

  // How many pixels of the text screen's `cell` are lit.
  static int LitIn(const Screenshot& shot, const CellBox& cell) {
    int lit = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
      for (int x = cell.left; x < cell.right; ++x) lit += shot.At(x, y) != 0;
    }
    return lit;
  }
  // Whether the whole title is up: its first letter and its last.
  bool ShowsTitle(const Screenshot& shot) const {
    return LitIn(shot, TextCell(8, 26)) > 5 && LitIn(shot, TextCell(11, 40)) > 5;
  }

  const ScreenSize size_;
  struct Drawing {
    unsigned long request;  // the last request of this connection done before it
    Time time;
  };
  std::vector<Drawing> drawings_;  // since WatchDrawing, in the server's order
  int damage_event_ = 0;
  std::vector<std::string> program_environment_;  // added to the program's
  std::vector<std::string> server_arguments_;     // added to Xvfb's, before SetUp
  std::vector<std::string> program_prefix_;       // a command that runs it, such as prlimit
  pid_t server_ = 0, manager_ = 0, program_ = 0;
  int manager_output_ = -1;
  ServerFiles server_files_;
  ino_t server_socket_inode_ = 0;
  timespec server_socket_changed_{};
  std::vector<std::string> environment_;  // for every X program: display, home and caches
  std::string display_name_;
  std::string errors_path_;  // the program's standard error
  Display* display_ = nullptr;
};

}  // namespace testing_support
