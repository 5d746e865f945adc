// The program in a real X server: Xvfb with openbox, driven by xdotool, seen through screenshots.
// GoogleTest and the project's headers before Xlib, whose macros (None, Bool) would clash with
// their names.
#include <gtest/gtest.h>
// clang-format off
#include "console/drawing.h"
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "hosts/picture/frame.h"
#include "tools/render/figure_recorder.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "hosts/picture/font_glyphs.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kGrey = 0xAAAAAA;
constexpr milliseconds kPatience{10000};
// Start-ups on a fresh machine are slow the first time: the window manager builds its font cache,
// the program's OpenGL driver its shader cache.
constexpr milliseconds kStartPatience{60000};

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
constexpr ScreenSize kDefaultScreen{1400, 960, 60, 0, 1280, 960, 2, 0};

struct Rgb {
  int red, green, blue;
};
Rgb Split(std::uint32_t pixel) {
  return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

bool Eventually(const std::function<bool()>& condition, milliseconds patience = kPatience) {
  const auto until = Clock::now() + patience;
  while (Clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return condition();
}

// The controlling terminal a child starts with.
enum class Terminal {
  kInherited,  // this process's, if it has one
  kNone,       // none, as for a program a desktop starts
  kOwn,        // one of its own, as for a program typed in a terminal
};

struct SpawnOptions {
  int output = -1;  // standard output, or /dev/null
  int error = -1;   // standard error, or this process's
  Terminal terminal = Terminal::kInherited;
};

// Starts `argv` with `extra_environment` added; it is killed if the test process dies first.
std::optional<pid_t> Spawn(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extra_environment,
                           SpawnOptions options = {}) {
  std::vector<std::string> environment(extra_environment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> args, envs;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envs.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envs.push_back(nullptr);
  int failed[2];
  if (pipe2(failed, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A signal that dumps core leaves no file behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (options.terminal != Terminal::kInherited) setsid();
    if (options.terminal == Terminal::kOwn) {
      // A new session's first terminal opened becomes its controlling one.
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
          open(ptsname(master), O_RDWR) < 0) {
        const char byte = 1;
        if (write(failed[1], &byte, 1) < 0) _exit(126);
        _exit(125);
      }
    }
    // Standard output a character device, not a file or pipe: the text goes onto the screen.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(options.output >= 0 ? options.output : null, 1);
    if (options.error >= 0) dup2(options.error, 2);
    execvpe(args[0], args.data(), envs.data());
    const char byte = 1;
    if (write(failed[1], &byte, 1) < 0) _exit(126);
    _exit(127);
  }
  close(failed[1]);
  char byte = 0;
  const bool exec_failed = pid < 0 || read(failed[0], &byte, 1) == 1;
  close(failed[0]);
  if (exec_failed) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return pid;
}

// Windows may vanish while the test looks at them: such errors are expected, not fatal.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// How `pid` ended (waitpid's status), once it ends within `patience`; nullopt if it did not.
std::optional<int> AwaitEnd(pid_t pid, milliseconds patience = kPatience) {
  int status = 0;
  std::optional<int> result;
  Eventually(
      [&] {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) result = status;
        return got == pid;
      },
      patience);
  return result;
}

// The exit status once `pid` ends within `patience`; -1 if it ended otherwise, nullopt if not.
std::optional<int> AwaitExit(pid_t pid, milliseconds patience = kPatience) {
  const std::optional<int> status = AwaitEnd(pid, patience);
  if (!status) return std::nullopt;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Whether `line` arrives on `fd` within `patience`.
bool AwaitLine(int fd, const std::string& line, milliseconds patience) {
  const auto until = Clock::now() + patience;
  std::string text;
  while (Clock::now() < until) {
    pollfd ready{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
    if (poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 1))) != 1) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) return false;
    if (c != '\n') {
      text += c;
    } else if (text == line) {
      return true;
    } else {
      text.clear();
    }
  }
  return false;
}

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
    const std::filesystem::path home = QT_TEST_HOME;
    for (const char* folder : {".cache", ".config", ".local/share", ".local/state"})
      std::filesystem::create_directories(home / folder);
    environment_ = {"HOME=" + home.string(), "XDG_CACHE_HOME=" + (home / ".cache").string(),
                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                    "XDG_DATA_HOME=" + (home / ".local/share").string(),
                    "XDG_STATE_HOME=" + (home / ".local/state").string()};

    int display_pipe[2];
    ASSERT_EQ(pipe(display_pipe), 0);
    const auto server =
        Spawn({"Xvfb", "-displayfd", std::to_string(display_pipe[1]), "-screen", "0",
               std::to_string(size_.width) + "x" + std::to_string(size_.height) + "x24",
               "-nolisten", "tcp", "-noreset"},
              environment_);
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
    const auto manager =
        Spawn({"openbox", "--startup", "echo started"}, environment_, {.output = started[1]});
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
      if (!AwaitExit(server_)) {
        ADD_FAILURE() << "Xvfb did not end when asked";
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
      }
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
    ASSERT_TRUE(AwaitExit(server_)) << "Xvfb did not end when asked";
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
    std::vector<std::string> argv = {QT_PROGRAM};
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
    const auto pid = Spawn(argv, environment, {output, error, terminal});
    close(error);
    ASSERT_TRUE(pid);
    program_ = *pid;
    ASSERT_TRUE(Eventually([&] { return IsShown(ProgramWindow()); }, kStartPatience))
        << "the window was not shown";
  }

  // What the program wrote on standard error so far.
  std::string ProgramErrors() const {
    std::ifstream in(errors_path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Waits for the program's exit and gives its status.
  std::optional<int> ProgramExit() {
    const std::optional<int> status = AwaitExit(program_);
    if (status) program_ = 0;
    return status;
  }

  void Key(const std::string& keys) {
    const auto pid = Spawn({"xdotool", "key", "--delay", "0", keys}, environment_);
    ASSERT_TRUE(pid) << "xdotool cannot be started";
    ASSERT_EQ(AwaitExit(*pid), 0) << "xdotool key " << keys;
  }

  // The program's own window (openbox puts a frame around it), or 0.
  Window ProgramWindow() { return Find(DefaultRootWindow(display_)); }
  Window Find(Window parent) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      // The title goes on to name the speed.
      if (TitleOf(children[i]).starts_with("Quibel Tanvor")) found = children[i];
      if (found == 0) found = Find(children[i]);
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
  static std::string Describe(const Geometry& geometry) {
    return std::to_string(geometry.x) + "," + std::to_string(geometry.y) + " " +
           std::to_string(geometry.width) + " x " + std::to_string(geometry.height);
  }

  struct Screenshot {
    int width = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[y * width + x]; }
    bool operator==(const Screenshot&) const = default;
  };
  Screenshot Shoot() {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, size_.width,
                              size_.height, AllPlanes, ZPixmap);
    Screenshot shot;
    shot.width = size_.width;
    shot.pixels.resize(size_.width * size_.height);
    // Xvfb's 24-bit screens come as 32-bit pixels in this machine's byte order: read straight,
    // which on a slow machine takes a fraction of the time XGetPixel takes.
    const bool straight = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                          std::endian::native == std::endian::little;
    for (int y = 0; y < size_.height; ++y) {
      const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
      for (int x = 0; x < size_.width; ++x) {
        std::uint32_t pixel = 0;
        if (straight) {
          std::memcpy(&pixel, row + 4 * x, 4);
        } else {
          pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
        }
        shot.pixels[y * size_.width + x] = pixel & 0xFFFFFF;
      }
    }
    XDestroyImage(image);
    return shot;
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
  std::vector<std::string> program_environment_;  // added to the program's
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

// The path the window chooses for itself (here, without a graphics card, the window's own pixels)
// and OpenGL, chosen by hand as on a machine with a graphics card: the same picture either way.
enum class Path { kChosen, kOpenGl };

void UsePath(Path path, std::vector<std::string>& environment) {
  if (path == Path::kOpenGl) environment.push_back("SDL_FRAMEBUFFER_ACCELERATION=1");
}

std::string PathSuffix(Path path) { return path == Path::kOpenGl ? "_OpenGl" : ""; }

class XWindowScreenTest : public XWindowTest,
                          public ::testing::WithParamInterface<std::tuple<ScreenSize, Path>> {
 protected:
  XWindowScreenTest() : XWindowTest(std::get<0>(GetParam())) {
    UsePath(std::get<1>(GetParam()), program_environment_);
  }
};

TEST_P(XWindowScreenTest, TitleOnTheGridOfThePictureThenAKeyBringsGraphicsThereAndEscapeEnds) {
  StartProgram();
  EXPECT_EQ(WindowTitle(), "Quibel Tanvor \u2014 full speed");
  struct Line {
    int row, column;
    std::string text;
  };
  const std::vector<Line> title = {
      {8, 26, "Q U I B E L     T A N V O R"}, {10, 34, "Varn Oskel"}, {11, 37, "1995"}};
  Screenshot shot;
  ASSERT_TRUE(Eventually([&] {
    shot = Shoot();
    return ShowsTitle(shot);
  })) << "no title";
  const Clock::time_point title_seen = Clock::now();

  // The pause would last two seconds; a key ends it. The title's screenshot is looked at after,
  // so that the time that takes on a slow machine does not count.
  PressUntil("space", [&] { return ShowsGraphics(Shoot()); });
  EXPECT_LT(Clock::now() - title_seen, milliseconds(1500)) << "the key did not end the pause";

  // Lit pixels are grey (their edges smoothed), all inside the title's cells of the 80 x 25 grid
  // on the picture, or at most one pixel beyond; every letter lights some at full grey.
  std::vector<bool> allowed(shot.pixels.size(), false);
  for (const Line& line : title) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const CellBox cell = TextCell(line.row, line.column + static_cast<int>(i));
      int full = 0;
      for (int y = cell.top - 1; y <= cell.bottom; ++y) {
        for (int x = cell.left - 1; x <= cell.right; ++x) {
          allowed[y * size_.width + x] = true;
          full += shot.At(x, y) == kGrey;
        }
      }
      if (line.text[i] != ' ') {
        EXPECT_GT(full, 0) << "'" << line.text[i] << "' not lit";
      }
    }
  }
  for (int y = 0; y < size_.height; ++y) {
    for (int x = 0; x < size_.width; ++x) {
      const std::uint32_t pixel = shot.At(x, y);
      const Rgb rgb = Split(pixel);
      if (!(rgb.red == rgb.green && rgb.green == rgb.blue && rgb.red <= 170) ||
          !(pixel == 0 || allowed[y * size_.width + x])) {
        Keep(shot);
        FAIL() << std::hex << pixel << std::dec << " at " << x << "," << y;
      }
      // Crisp across where the enlargement is exact: each column of dots is a band of equal
      // screen columns.
      const int across = size_.text_scale_across;
      if (across > 0 && InPicture(x, y) && (x - size_.picture_left) % across != 0 &&
          pixel != shot.At(x - 1, y)) {
        Keep(shot);
        FAIL() << "uneven column at " << x << "," << y;
      }
    }
  }

  // The graphics screen fills the same picture: black bars around it, and figures reaching its
  // four edges.
  const int left = size_.picture_left, top = size_.picture_top;
  Screenshot graphics;
  if (!Eventually([&] {
        graphics = Shoot();
        return ReachesTheEdges(graphics, {left, top, size_.picture_width, size_.picture_height});
      })) {
    Keep(graphics);
    FAIL() << "the figures never reach the picture's edges";
  }
  const std::vector<std::uint32_t> palette = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const int block = size_.graphics_scale;
  for (int y = 0; y < size_.height; ++y) {
    for (int x = 0; x < size_.width; ++x) {
      const std::uint32_t pixel = graphics.At(x, y);
      if (!InPicture(x, y)) {
        ASSERT_EQ(pixel, 0u) << "bar at " << x << "," << y;
        continue;
      }
      // Where the enlargement is exact: the palette's colours in crisp blocks.
      if (block == 0 || (x - left) % block != 0 || (y - top) % block != 0) continue;
      ASSERT_NE(std::find(palette.begin(), palette.end(), pixel), palette.end())
          << std::hex << pixel << " at " << std::dec << x << "," << y;
      for (int dy = 0; dy < block; ++dy) {
        for (int dx = 0; dx < block; ++dx) {
          ASSERT_EQ(graphics.At(x + dx, y + dy), pixel) << "uneven block at " << x << "," << y;
        }
      }
    }
  }

  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_EQ(ProgramWindow(), 0u) << "the window is still there";
}

// A 4:3 screen the graphics screen fills exactly, one with bars beside the doubled picture, and a
// wide one where both screens are smoothed to fit.
INSTANTIATE_TEST_SUITE_P(
    Screens, XWindowScreenTest,
    ::testing::Combine(::testing::Values(ScreenSize{640, 480, 0, 0, 640, 480, 1, 0}, kDefaultScreen,
                                         ScreenSize{1920, 1080, 240, 0, 1440, 1080, 0, 2}),
                       ::testing::Values(Path::kChosen, Path::kOpenGl)),
    [](const ::testing::TestParamInfo<std::tuple<ScreenSize, Path>>& info) {
      const ScreenSize& size = std::get<0>(info.param);
      return std::to_string(size.width) + "x" + std::to_string(size.height) +
             PathSuffix(std::get<1>(info.param));
    });

class XWindowPathTest : public XWindowTest, public ::testing::WithParamInterface<Path> {
 protected:
  XWindowPathTest() { UsePath(GetParam(), program_environment_); }
};

// What the window manager's frames went through, told by the root window's events.
struct FrameHistory {
  struct Frame {
    std::pair<int, int> size;                      // as it is now
    std::optional<std::pair<int, int>> mapped_at;  // its size when first mapped
    bool mapped = false;
    std::vector<std::pair<int, int>> sizes_shown;  // the sizes it took while mapped
  };
  std::map<Window, Frame> frames;
  std::map<Window, Window> frame_of;  // client window to its frame

  void Read(Display* display) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      switch (event.type) {
        case CreateNotify:
          frames[event.xcreatewindow.window].size = {event.xcreatewindow.width,
                                                     event.xcreatewindow.height};
          break;
        case ConfigureNotify: {
          Frame& frame = frames[event.xconfigure.window];
          frame.size = {event.xconfigure.width, event.xconfigure.height};
          if (frame.mapped) frame.sizes_shown.push_back(frame.size);
          break;
        }
        case MapNotify: {
          Frame& frame = frames[event.xmap.window];
          if (!frame.mapped_at) frame.mapped_at = frame.size;
          frame.mapped = true;
          break;
        }
        case UnmapNotify:
          frames[event.xunmap.window].mapped = false;
          break;
        case ReparentNotify:
          frame_of[event.xreparent.window] = event.xreparent.parent;
          break;
      }
    }
  }
};

TEST_P(XWindowPathTest, FullScreenFromTheFirstFrameAndNoFramedWindowOnTheWayOut) {
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
  StartDrawing();
  const Window program = ProgramWindow();
  FrameHistory history;
  history.Read(display_);
  ASSERT_EQ(history.frame_of.count(program), 1u) << "the window manager framed no window";
  const Window frame = history.frame_of[program];
  const std::pair full{size_.width, size_.height};
  ASSERT_TRUE(history.frames[frame].mapped_at);
  EXPECT_EQ(*history.frames[frame].mapped_at, full) << "first shown framed";
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
  XSync(display_, False);
  history.Read(display_);
  // Once unmapped, the frame may take any size: nobody sees it.
  for (const auto& size : history.frames[frame].sizes_shown) {
    EXPECT_EQ(size, full) << "the frame was shown at another size";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, XWindowPathTest, ::testing::Values(Path::kChosen, Path::kOpenGl),
                         [](const ::testing::TestParamInfo<Path>& info) {
                           return info.param == Path::kOpenGl ? "OpenGl" : "Chosen";
                         });

TEST_F(XWindowTest, CtrlBreakPrintsBreakAndThePromptInTheFontThenAKeyEnds) {
  StartDrawing();
  Key("ctrl+Pause");
  Screenshot shot;
  if (!Eventually([&] {
        shot = Shoot();
        return ShowsPrompt(shot);
      })) {
    Keep(shot);
    FAIL() << "no *Break* and prompt at the cursor";
  }
  // The drawing has stopped; a key after the prompt's short delay ends the run.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(AwaitExit(program_, milliseconds(300)), std::nullopt) << "ended before the key";
  Key("x");
  EXPECT_EQ(ProgramExit(), 0);
}

TEST_F(XWindowTest, PauseHaltsTheDrawingUntilAKey) {
  StartDrawing();
  Key("Pause");
  const std::optional<Screenshot> still = AwaitStill();
  ASSERT_TRUE(still) << "still drawing";
  const Screenshot& halted = *still;
  Key("Shift_L");  // a modifier alone leaves the pause on
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(Shoot() == halted) << "Shift ended the pause";
  Key("b");
  EXPECT_TRUE(Eventually([&] { return !(Shoot() == halted); })) << "did not go on";
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

TEST_F(XWindowTest, AltEnterTogglesAResizableWindowThatComesBackAtItsSize) {
  StartDrawing();  // its first key has shown that the program takes keys
  const auto size = [&] { return WindowSize(ProgramWindow()); };
  const std::pair full{size_.width, size_.height};
  ASSERT_TRUE(Eventually([&] { return size() == full; }))
      << "not full-screen at the desktop's size";
  Key("alt+Return");
  ASSERT_TRUE(Eventually([&] {
    return size() != full && size() != std::pair{0, 0};
  })) << "did not leave full-screen";
  // The user drags the window to a new size (again, should the manager still be settling it).
  ASSERT_TRUE(Eventually([&] {
    if (size() == std::pair{800, 700}) return true;
    XResizeWindow(display_, ProgramWindow(), 800, 700);
    XFlush(display_);
    std::this_thread::sleep_for(milliseconds(100));
    return false;
  })) << "not resizable: "
      << size().first << " x " << size().second;
  Key("alt+KP_Enter");
  ASSERT_TRUE(Eventually([&] { return size() == full; })) << "did not go back to full-screen";
  Key("alt+Return");
  EXPECT_TRUE(Eventually([&] {
    return size() == std::pair{800, 700};
  })) << "the window did not come back at its size: "
      << size().first << " x " << size().second;
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);
}

// The graphics screen as the window shows it, each pixel's palette index, and when it was seen.
struct Picture {
  std::vector<std::uint8_t> pixels;
  bool in_palette = true;  // every pixel one of the palette's colours
  Clock::time_point seen;
};

// Runs the demo on a memory host for a clock reading, at full speed, and finds after how many
// figures its screen is each of `pictures` in turn (none where it never is within `most`).
class FigureFinder : public render::FigureRecorder {
 public:
  FigureFinder(const std::vector<Picture>& pictures, std::uint64_t most)
      : FigureRecorder(most), pictures_(pictures), found_(pictures.size()) {}

  std::vector<std::optional<std::uint64_t>> Find(console::TimeOfDay clock) {
    hosts::MemoryHost host;
    host.SetTimeOfDay(clock);
    console::StartConsole(host);
    console::SetDrawObserver(this);
    try {
      demo::RunDemo();
    } catch (const Stop&) {
    }
    console::SetDrawObserver(nullptr);
    return found_;
  }

 private:
  bool Shows(const Picture& picture) const {
    const auto& screen = console::CurrentScreen().pixels;
    // A sparse look first: most figures differ from the picture there already.
    for (std::size_t i = 0; i < screen.size(); i += 97) {
      if (screen[i] != picture.pixels[i]) return false;
    }
    return std::memcmp(screen.data(), picture.pixels.data(), screen.size()) == 0;
  }
  void FigureDrawn(const render::Figure&) override {
    while (next_ < pictures_.size() && Shows(pictures_[next_])) found_[next_++] = figures();
    if (next_ == pictures_.size()) throw Stop{};
  }

  const std::vector<Picture>& pictures_;
  std::vector<std::optional<std::uint64_t>> found_;
  std::size_t next_ = 0;
};

// Figures a second between two pictures found at figure counts `from` and `to`.
double Rate(const Picture& first, std::uint64_t from, const Picture& second, std::uint64_t to) {
  return static_cast<double>(to - from) /
         std::chrono::duration<double>(second.seen - first.seen).count();
}

class XPacedWindowTest : public XWindowTest {
 protected:
  // The picture's pixels are the graphics screen's, exactly doubled.
  Picture SeePicture() {
    const int scale = size_.graphics_scale;
    const Clock::time_point asked = Clock::now();
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), size_.picture_left, size_.picture_top,
                  size_.picture_width, size_.picture_height, AllPlanes, ZPixmap);
    Picture picture;
    picture.seen = asked + (Clock::now() - asked) / 2;
    picture.pixels.resize(console::kGraphicsWidth * console::kGraphicsHeight);
    const auto& palette = hosts::picture::kPaletteArgb;
    for (int y = 0; y < console::kGraphicsHeight; ++y) {
      for (int x = 0; x < console::kGraphicsWidth; ++x) {
        const auto rgb = static_cast<std::uint32_t>(XGetPixel(image, scale * x, scale * y));
        const auto at = std::find_if(palette.begin(), palette.end(), [&](std::uint32_t argb) {
          return (argb & 0xFFFFFF) == (rgb & 0xFFFFFF);
        });
        picture.in_palette = picture.in_palette && at != palette.end();
        picture.pixels[y * console::kGraphicsWidth + x] =
            static_cast<std::uint8_t>(at - palette.begin());
      }
    }
    XDestroyImage(image);
    return picture;
  }

  // The processor time of the program's main thread, which draws, in seconds.
  double DrawingThreadSeconds() {
    const std::string path =
        "/proc/" + std::to_string(program_) + "/task/" + std::to_string(program_) + "/stat";
    std::ifstream stat(path);
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    long user = 0, system = 0;
    const std::size_t at = text.rfind(')');
    if (at == std::string::npos) return 0;
    std::sscanf(text.c_str() + at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
                &user, &system);
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
};

TEST_F(XPacedWindowTest, AtASpeedTheScreenShowsTheFullSpeedFiguresAtThatRateWhileTheProgramSleeps) {
  if (std::string_view(QT_LIBFAKETIME).empty()) GTEST_SKIP() << "libfaketime is not installed";
  // The time of day frozen at noon, so that the run's figures are known; the monotonic clock,
  // which paces them, runs on.
  StartProgram({"--speed", "1751"}, {"LD_PRELOAD=" QT_LIBFAKETIME, "FAKETIME=2024-01-01 12:00:00",
                                     "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC"});
  EXPECT_TRUE(Eventually([&] { return WindowTitle() == "Quibel Tanvor \u2014 1751 figures/s"; }))
      << "title: " << WindowTitle();
  // The graphics screen on the whole picture: the palette's colours only, some of them no grey
  // that the text screen shows.
  PressUntil("space", [&] {
    const Picture picture = SeePicture();
    return picture.in_palette &&
           std::any_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint8_t pixel) {
             return pixel != 0 && pixel != 7 && pixel != 8 && pixel != 15;
           });
  });

  // Two looks two seconds apart, then the same after Ctrl+F12.
  std::vector<Picture> pictures;
  const double drawing_before = DrawingThreadSeconds();
  pictures.push_back(SeePicture());
  std::this_thread::sleep_for(milliseconds(2000));
  pictures.push_back(SeePicture());
  const double drawing_seconds = DrawingThreadSeconds() - drawing_before;
  const double wall_seconds =
      std::chrono::duration<double>(pictures[1].seen - pictures[0].seen).count();
  Key("ctrl+F12");
  ASSERT_TRUE(Eventually([&] { return WindowTitle() == "Quibel Tanvor \u2014 3502 figures/s"; }))
      << "title: " << WindowTitle();
  pictures.push_back(SeePicture());
  std::this_thread::sleep_for(milliseconds(2000));
  pictures.push_back(SeePicture());
  Key("Escape");
  EXPECT_EQ(ProgramExit(), 0);

  const std::vector<std::optional<std::uint64_t>> found =
      FigureFinder(pictures, 200000).Find({12, 0, 0, 0});
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_TRUE(pictures[i].in_palette) << "picture " << i;
    ASSERT_TRUE(found[i]) << "picture " << i << " is no screen of the full-speed run";
  }
  // Wide bounds: they tell paced from unpaced, not how well the machine keeps time.
  EXPECT_NEAR(Rate(pictures[0], *found[0], pictures[1], *found[1]), 1751, 1751 * 0.25);
  EXPECT_NEAR(Rate(pictures[2], *found[2], pictures[3], *found[3]), 3502, 3502 * 0.25);
  EXPECT_LT(drawing_seconds, wall_seconds / 2) << "the drawing thread did not sleep";
}

enum class Ending { kCloseWindow, kTerminate, kInterrupt, kHangUp };

class XWindowEndingTest : public XWindowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(XWindowEndingTest, EndsWithStatusZero) {
  StartDrawing();
  const Window window = ProgramWindow();
  switch (GetParam()) {
    case Ending::kCloseWindow: {
      XEvent close{};
      close.xclient.type = ClientMessage;
      close.xclient.window = window;
      close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
      close.xclient.format = 32;
      close.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
      close.xclient.data.l[1] = CurrentTime;
      XSendEvent(display_, window, False, NoEventMask, &close);
      XFlush(display_);
      break;
    }
    case Ending::kTerminate:
      kill(program_, SIGTERM);
      break;
    case Ending::kInterrupt:
      kill(program_, SIGINT);
      break;
    case Ending::kHangUp:
      kill(program_, SIGHUP);
      break;
  }
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_EQ(ProgramWindow(), 0u) << "the window is still there";
}

INSTANTIATE_TEST_SUITE_P(Endings, XWindowEndingTest,
                         ::testing::Values(Ending::kCloseWindow, Ending::kTerminate,
                                           Ending::kInterrupt, Ending::kHangUp),
                         [](const ::testing::TestParamInfo<Ending>& info) -> std::string {
                           switch (info.param) {
                             case Ending::kCloseWindow:
                               return "CloseWindow";
                             case Ending::kTerminate:
                               return "Terminate";
                             case Ending::kInterrupt:
                               return "Interrupt";
                             case Ending::kHangUp:
                               return "HangUp";
                           }
                           return "Unknown";
                         });

TEST_F(XWindowTest, SigquitEndsTheRunByTheSignal) {
  StartDrawing();
  kill(program_, SIGQUIT);
  const std::optional<int> status = AwaitEnd(program_);
  ASSERT_TRUE(status) << "still running";
  program_ = 0;
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGQUIT) << "wait status " << *status;
}

// Where the run stands when the X server goes away.
enum class Standing { kTitle, kDrawing, kPause, kPrompt };

class XWindowLostDisplayTest : public XWindowTest,
                               public ::testing::WithParamInterface<Standing> {};

TEST_P(XWindowLostDisplayTest, EndsAsAClosedWindowDoes) {
  switch (GetParam()) {
    case Standing::kTitle:
      StartProgram();
      ASSERT_TRUE(Eventually([&] { return ShowsTitle(Shoot()); })) << "no title";
      break;
    case Standing::kDrawing:
      StartDrawing();
      break;
    case Standing::kPause:
      StartDrawing();
      Key("Pause");
      ASSERT_TRUE(AwaitStill()) << "still drawing";
      break;
    case Standing::kPrompt:
      StartDrawing();
      Key("ctrl+Pause");
      ASSERT_TRUE(Eventually([&] { return ShowsPrompt(Shoot()); })) << "no prompt";
      break;
  }
  StopServer();
  // In the sanitizers' build a use after free, or any other fault they find, is a status and a
  // report of its own.
  EXPECT_EQ(ProgramExit(), 0);
  EXPECT_EQ(ProgramErrors(), "quibel-tanvor: the connection to the display was lost\n");
}

std::string StandingName(const ::testing::TestParamInfo<Standing>& info) {
  constexpr const char* kNames[] = {"Title", "Drawing", "Pause", "Prompt"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Standings, XWindowLostDisplayTest,
                         ::testing::Values(Standing::kTitle, Standing::kDrawing, Standing::kPause,
                                           Standing::kPrompt),
                         StandingName);

// A screen with no window manager, and where the program's window goes on it when it leaves
// full-screen.
struct UnmanagedScreen {
  ScreenSize screen;
  int windowed_x, windowed_y, windowed_width, windowed_height;
};

class XWindowWithoutManagerTest : public XWindowTest,
                                  public ::testing::WithParamInterface<UnmanagedScreen> {
 protected:
  XWindowWithoutManagerTest() : XWindowTest(GetParam().screen) {}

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

  // The figures fill the picture in `area` whole, and nothing is lit outside it.
  void ExpectTheFiguresToFill(const Geometry& area) {
    const Geometry picture = PictureIn(area);
    Screenshot shot;
    if (!Eventually([&] {
          shot = Shoot();
          return ReachesTheEdges(shot, picture) && LitOnlyInside(shot, picture);
        })) {
      Keep(shot);
      ADD_FAILURE() << "the figures do not fill the picture at " << Describe(picture);
    }
  }
};

TEST_P(XWindowWithoutManagerTest, TheWindowFillsTheScreenWithTheWholePictureAndStaysOnIt) {
  StartProgram();
  // Full-screen: the program places the window over the whole screen itself.
  const Geometry screen{0, 0, size_.width, size_.height};
  ASSERT_TRUE(Eventually([&] { return ScreenGeometry(ProgramWindow()) == screen; }))
      << "the window is at " << Describe(ScreenGeometry(ProgramWindow()));
  PressUntil("space", [&] { return ShowsGraphics(Shoot()); });
  ExpectTheFiguresToFill(screen);

  // In a window: on the screen, the picture inside it.
  Key("alt+Return");
  const UnmanagedScreen& expected = GetParam();
  const Geometry windowed{expected.windowed_x, expected.windowed_y, expected.windowed_width,
                          expected.windowed_height};
  ASSERT_TRUE(Eventually([&] { return ScreenGeometry(ProgramWindow()) == windowed; }))
      << "the window is at " << Describe(ScreenGeometry(ProgramWindow()));
  ExpectTheFiguresToFill(windowed);
  // On the small screen the window does not change, and the switch may still be under way: keys
  // that come meanwhile may be lost, so Escape is pressed until the window goes.
  PressUntil("Escape", [&] { return ProgramWindow() == 0; });
  EXPECT_EQ(ProgramExit(), 0);
}

// A wide screen where the window starts smaller than the screen, and one smaller than the window
// would be, which it then fills in a window too.
INSTANTIATE_TEST_SUITE_P(
    Unmanaged, XWindowWithoutManagerTest,
    ::testing::Values(
        UnmanagedScreen{{1366, 768, 171, 0, 1024, 768, 0, 0, false}, 363, 144, 640, 480},
        UnmanagedScreen{{320, 200, 27, 0, 266, 200, 0, 0, false}, 0, 0, 320, 200}),
    [](const ::testing::TestParamInfo<UnmanagedScreen>& info) {
      return std::to_string(info.param.screen.width) + "x" +
             std::to_string(info.param.screen.height);
    });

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
