// The program over a forwarded X connection: a real sshd of its own on the loopback, `ssh -X`
// to it from a client whose display is an Xvfb. The X server takes a connection from ssh as one
// from another machine: it offers shared memory and refuses it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr milliseconds kPatience{10000};
// A first start on a slow machine: the key exchange, the forwarding's set-up, SDL's start.
constexpr milliseconds kStartPatience{60000};
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

bool Eventually(const std::function<bool()>& condition, milliseconds patience = kPatience) {
  const auto until = Clock::now() + patience;
  while (Clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return condition();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// How a child starts, besides its arguments and environment.
struct SpawnOptions {
  int input = -1;                     // standard input, or /dev/null
  int output = -1;                    // standard output and error, or /dev/null
  std::function<bool()> before_exec;  // in the child; false ends it with status 126
};

// Starts `argv` with `extra_environment` added; killed if the test process dies first.
std::optional<pid_t> Spawn(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extra_environment,
                           const SpawnOptions& options = {}) {
  std::vector<std::string> environment(extra_environment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> args, envs;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envs.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envs.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int null = open("/dev/null", O_RDWR);
    dup2(options.input >= 0 ? options.input : null, 0);
    dup2(options.output >= 0 ? options.output : null, 1);
    dup2(options.output >= 0 ? options.output : null, 2);
    if (options.before_exec && !options.before_exec()) _exit(126);
    execvpe(args[0], args.data(), envs.data());
    _exit(127);
  }
  if (pid < 0) return std::nullopt;
  return pid;
}

// How `pid` ended (waitpid's status), once it ends within `patience`.
std::optional<int> AwaitEnd(pid_t pid, milliseconds patience = kPatience) {
  std::optional<int> result;
  Eventually(
      [&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) result = status;
        return result.has_value();
      },
      patience);
  return result;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!AwaitEnd(pid)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = 0;
}

// Runs `argv` to its end; its exit status, or -1.
int Run(const std::vector<std::string>& argv) {
  const std::optional<pid_t> pid = Spawn(argv, {});
  if (!pid) return -1;
  const std::optional<int> status = AwaitEnd(*pid, kStartPatience);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A loopback port free a moment ago.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(probe);
  return bound ? ntohs(address.sin_port) : 0;
}

// Where the tests' files go: a folder of this run's own in the build folder.
fs::path MakeRunFolder() {
  fs::create_directories(QT_SSH_TEST_FOLDER);
  std::string name = std::string(QT_SSH_TEST_FOLDER) + "/run-XXXXXX";
  return mkdtemp(name.data()) != nullptr ? fs::path(name) : fs::path();
}

// As root, sshd separates its privileges: it needs the user `sshd` and the folder /run/sshd,
// which only installing openssh-server would make. It gets both in a mount namespace of its own,
// where /run and /var/log (its login records) are empty and the user list has `sshd` added;
// nothing outside changes. Runs in the child, before sshd starts.
bool SeparatePrivilegesPrivately(const fs::path& users) {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(users.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0 &&
         mount("tmpfs", "/run", "tmpfs", 0, "mode=755") == 0 && mkdir("/run/sshd", 0755) == 0 &&
         mount("tmpfs", "/var/log", "tmpfs", 0, "mode=755") == 0;
}

// One sshd for all the cases, taking only the test's own key for the user running the tests.
class SshServer {
 public:
  // Empty when it is running; otherwise why not.
  std::string Start() {
    folder_ = MakeRunFolder();
    if (folder_.empty()) return "cannot make a folder in " QT_SSH_TEST_FOLDER;
    if (!fs::exists(QT_SSHD)) return "no " QT_SSHD " (the fixture that unpacks it failed?)";
    const passwd* user = getpwuid(getuid());
    if (user == nullptr) return "this user has no name";
    user_ = user->pw_name;
    for (const char* key : {"host_key", "user_key"}) {
      if (Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (folder_ / key).string()}) != 0)
        return "ssh-keygen failed (openssh-client installed?)";
    }
    fs::copy_file(folder_ / "user_key.pub", folder_ / "authorized_keys");
    fs::create_directories(folder_ / "home");
    if (getuid() == 0) {
      std::string users = ReadFile("/etc/passwd");
      if (users.find("\nsshd:") == std::string::npos && !users.starts_with("sshd:"))
        users += "sshd:x:65534:65534:privilege separation:/run/sshd:/usr/sbin/nologin\n";
      WriteFile(folder_ / "passwd", users);
    }
    // A port taken between the look and sshd's start is tried again with another.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePort();
      WriteConfiguration();
      const fs::path log = folder_ / "sshd.log";
      const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      SpawnOptions options{.input = -1, .output = output, .before_exec = {}};
      if (getuid() == 0) {
        const fs::path users = folder_ / "passwd";
        options.before_exec = [users] { return SeparatePrivilegesPrivately(users); };
      }
      // sshd starts itself again for each connection, by its absolute path.
      const auto pid = Spawn(
          {fs::absolute(QT_SSHD).string(), "-D", "-e", "-f", (folder_ / "sshd_config").string()},
          {}, options);
      close(output);
      if (!pid) return "cannot start sshd";
      pid_ = *pid;
      const std::string listening = "Server listening on 127.0.0.1 port " + std::to_string(port_);
      bool ended = false;
      const bool ready = Eventually(
          [&] {
            ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
            return ended || ReadFile(log).find(listening) != std::string::npos;
          },
          kStartPatience);
      if (ready && !ended) return "";
      if (!ended) Stop(pid_);
      pid_ = 0;
      log_ = ReadFile(log);
      if (log_.find("Address already in use") == std::string::npos) break;
    }
    return "sshd did not start: " + log_;
  }

  ~SshServer() {
    Stop(pid_);
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }

  // The client's arguments for running `command` there with X forwarded, trusted (as Debian's
  // client forwards it by default, or `ssh -Y` anywhere) or not (`ssh -X` elsewhere), on a
  // terminal or on pipes.
  std::vector<std::string> Command(bool trusted, bool terminal, const std::string& command) const {
    return {"ssh",
            "-F",
            (folder_ / "ssh_config").string(),
            "-X",
            "-o",
            std::string("ForwardX11Trusted=") + (trusted ? "yes" : "no"),
            terminal ? "-tt" : "-T",
            "quibel-test",
            command};
  }

  const fs::path& folder() const { return folder_; }

 private:
  void WriteConfiguration() const {
    const std::string f = folder_.string();
    WriteFile(folder_ / "sshd_config",
              "Port " + std::to_string(port_) +
                  "\n"
                  "ListenAddress 127.0.0.1\n"
                  "HostKey " +
                  f +
                  "/host_key\n"
                  "AuthorizedKeysFile " +
                  f +
                  "/authorized_keys\n"
                  "PidFile " +
                  f +
                  "/sshd.pid\n"
                  "AllowUsers " +
                  user_ +
                  "\n"
                  "PermitRootLogin prohibit-password\n"
                  "PubkeyAuthentication yes\n"
                  "PasswordAuthentication no\n"
                  "KbdInteractiveAuthentication no\n"
                  "UsePAM no\n"
                  "StrictModes no\n"
                  "X11Forwarding yes\n"
                  "X11UseLocalhost yes\n"
                  "XAuthLocation /usr/bin/xauth\n"
                  "PermitUserRC no\n"
                  "PrintMotd no\n"
                  "PrintLastLog no\n"
                  "UseDNS no\n"
                  // The session's cookie and home in the run's folder, not the user's.
                  "SetEnv XAUTHORITY=" +
                  f + "/xauthority HOME=" + f + "/home\n");
    const std::string host_key = ReadFile(folder_ / "host_key.pub");
    WriteFile(folder_ / "known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + host_key);
    WriteFile(folder_ / "ssh_config",
              "Host quibel-test\n"
              "  HostName 127.0.0.1\n"
              "  Port " +
                  std::to_string(port_) +
                  "\n"
                  "  User " +
                  user_ +
                  "\n"
                  "  IdentityFile " +
                  f +
                  "/user_key\n"
                  "  IdentitiesOnly yes\n"
                  "  IdentityAgent none\n"
                  "  UserKnownHostsFile " +
                  f +
                  "/known_hosts\n"
                  "  GlobalKnownHostsFile /dev/null\n"
                  "  StrictHostKeyChecking yes\n"
                  "  UpdateHostKeys no\n"
                  "  BatchMode yes\n"
                  "  ControlMaster no\n"
                  "  ControlPath none\n"
                  "  XAuthLocation /usr/bin/xauth\n"
                  "  LogLevel ERROR\n");
  }

  fs::path folder_;
  std::string user_;
  std::string log_;
  int port_ = 0;
  pid_t pid_ = 0;
};

// How the program is reached and how Escape reaches it.
struct Link {
  const char* name;
  bool trusted;   // the forwarding
  bool terminal;  // the session's: Escape in the window; else a pipe, Escape typed into ssh
};

void PrintTo(const Link& link, std::ostream* out) { *out << link.name; }

class SshWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SshServer;
    why_no_server_ = server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(why_no_server_, "");
    int display_pipe[2];
    ASSERT_EQ(pipe(display_pipe), 0);
    const auto server =
        Spawn({"Xvfb", "-displayfd", std::to_string(display_pipe[1]), "-screen", "0",
               std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
               "-nolisten", "tcp", "-noreset"},
              {});
    close(display_pipe[1]);
    ASSERT_TRUE(server) << "Xvfb cannot be started";
    xvfb_ = *server;
    std::string number;
    pollfd ready{display_pipe[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, static_cast<int>(kStartPatience.count())) == 1 &&
           read(display_pipe[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(display_pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start a display";
    display_name_ = ":" + number;
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr) << display_name_;
  }

  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    Stop(ssh_);
    if (input_ >= 0) close(input_);
    Stop(xvfb_);
    if (!output_path_.empty()) {
      std::fputs(Output().c_str(), stderr);  // for a failure's reader
      unlink(output_path_.c_str());
    }
  }

  // Runs the program there over the link, its window on this test's X server.
  void StartProgram(const Link& link) {
    const std::string command =
        "exec env SDL_VIDEODRIVER=x11 "
        "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 '" +
        std::string(QT_PROGRAM) + "'";
    output_path_ = (server_->folder() / ("output-" + std::string(link.name))).string();
    const int output = open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const auto pid =
        Spawn(server_->Command(link.trusted, link.terminal, command), {"DISPLAY=" + display_name_},
              {.input = input[0], .output = output, .before_exec = {}});
    close(output);
    close(input[0]);
    input_ = input[1];  // open while the run goes on: no end of input
    ASSERT_TRUE(pid) << "cannot start ssh";
    ssh_ = *pid;
    ASSERT_TRUE(Eventually([&] { return RunEnded() || ProgramWindow() != 0; }, kStartPatience))
        << "the window was not shown";
    ASSERT_FALSE(RunEnded()) << "the run ended at start, status " << *ended_;
  }

  std::string Output() const { return ReadFile(output_path_); }

  // Whether the run has ended (ssh with it), its waitpid status kept in ended_.
  bool RunEnded() {
    int status = 0;
    if (!ended_ && ssh_ > 0 && waitpid(ssh_, &status, WNOHANG) == ssh_) {
      ended_ = status;
      ssh_ = 0;
    }
    return ended_.has_value();
  }

  Window ProgramWindow() { return Find(DefaultRootWindow(display_)); }
  Window Find(Window parent) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes{};
      if (TitleOf(children[i]).starts_with("Quibel Tanvor") &&
          XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      if (found == 0) found = Find(children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // The window's title, in UTF-8.
  std::string TitleOf(Window window) {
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

  // The screen's pixels, 0xRRGGBB.
  std::vector<std::uint32_t> Shoot() {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, kScreenWidth,
                              kScreenHeight, AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (image == nullptr) return pixels;
    pixels.reserve(kScreenWidth * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x)
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
  }

  // The graphics screen shows: a colour that no text shows (text is grey on black).
  static bool ShowsGraphics(const std::vector<std::uint32_t>& shot) {
    for (const std::uint32_t pixel : shot) {
      const std::uint32_t red = pixel >> 16, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
      if (red != green || green != blue) return true;
    }
    return false;
  }

  void Key(const char* key) {
    const auto pid = Spawn({"xdotool", "key", "--delay", "0", key}, {"DISPLAY=" + display_name_});
    ASSERT_TRUE(pid) << "xdotool cannot be started";
    const std::optional<int> status = AwaitEnd(*pid);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "xdotool " << key;
  }

  static SshServer* server_;
  static std::string why_no_server_;
  std::string display_name_;
  Display* display_ = nullptr;
  pid_t xvfb_ = 0;
  pid_t ssh_ = 0;
  std::optional<int> ended_;
  int input_ = -1;
  std::string output_path_;
};

SshServer* SshWindowTest::server_ = nullptr;
std::string SshWindowTest::why_no_server_;

// Each way of reaching the program.
class SshLinkTest : public SshWindowTest, public ::testing::WithParamInterface<Link> {};

TEST_P(SshLinkTest, TheWindowDrawsWithoutSharedMemoryAndEscapeEndsTheRunWithStatusZero) {
  const Link link = GetParam();
  StartProgram(link);
  // A key ends the title's pause; then the figures go on arriving, frame after frame.
  Key("space");
  std::vector<std::uint32_t> first;
  ASSERT_TRUE(Eventually(
      [&] {
        first = Shoot();
        return RunEnded() || ShowsGraphics(first);
      },
      kStartPatience))
      << "no figures over the link";
  ASSERT_FALSE(RunEnded()) << "the run ended, status " << *ended_;
  EXPECT_TRUE(Eventually([&] { return Shoot() != first; })) << "the frames stopped";

  const auto pressed = Clock::now();
  if (link.terminal) {
    Key("Escape");
  } else {
    ASSERT_EQ(write(input_, "\x1b", 1), 1);
  }
  ASSERT_TRUE(Eventually([&] { return RunEnded(); })) << "Escape did not end the run";
  const std::optional<int> status = ended_;
  std::printf("Escape to the end of ssh: %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - pressed).count()));
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  const std::string output = Output();
  EXPECT_EQ(output.find("X Error"), std::string::npos);
  EXPECT_EQ(output.find("refused"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, SshLinkTest,
                         ::testing::Values(Link{"TrustedOnATerminal", true, true},
                                           Link{"TrustedOnPipes", true, false},
                                           Link{"UntrustedOnATerminal", false, true}),
                         [](const ::testing::TestParamInfo<Link>& info) {
                           return std::string(info.param.name);
                         });

// Xlib's own handler would end the process with status 1 at the first request the server
// refuses; here every request on the window is refused, and the run ends as when it is closed.
TEST_F(SshWindowTest, AWindowDestroyedByAnotherClientEndsTheRunWithStatusZeroAndSaysWhy) {
  StartProgram({"Destroyed", true, true});
  Key("space");
  ASSERT_TRUE(Eventually([&] { return RunEnded() || ShowsGraphics(Shoot()); }, kStartPatience))
      << "no figures over the link";
  ASSERT_FALSE(RunEnded()) << "the run ended, status " << *ended_;
  XDestroyWindow(display_, ProgramWindow());
  XSync(display_, False);
  ASSERT_TRUE(Eventually([&] { return RunEnded(); })) << "the run went on without its window";
  EXPECT_TRUE(WIFEXITED(*ended_) && WEXITSTATUS(*ended_) == 0) << "status " << *ended_;
  const std::string output = Output();
  EXPECT_EQ(output.find("X Error"), std::string::npos);
  EXPECT_NE(output.find("quibel-tanvor: the X server refused a request: Bad"), std::string::npos);
}

}  // namespace
