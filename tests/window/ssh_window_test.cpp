// The program over a forwarded X connection: a real sshd of its own on the loopback, and `ssh -X`
// to it from a client whose display is the fixture's Xvfb with openbox. The X server takes a
// connection from ssh for one from another machine: it offers shared memory, and refuses it.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/x_window_fixture.h"
// clang-format on
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using testing_support::Eventually;
using testing_support::kStartPatience;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A loopback port free a moment ago.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(probe);
  return bound ? ntohs(address.sin_port) : 0;
}

// A folder of this run's own in the build folder.
fs::path MakeRunFolder() {
  fs::create_directories(QUIBEL_SSH_TEST_FOLDER);
  std::string name = std::string(QUIBEL_SSH_TEST_FOLDER) + "/run-XXXXXX";
  return mkdtemp(name.data()) != nullptr ? fs::path(name) : fs::path();
}

// As root, sshd separates its privileges: it needs the user `sshd` and the folder /run/sshd,
// which only installing openssh-server would make. It gets both in a mount namespace of its own,
// where the user list has `sshd` added and /run is empty; nothing outside changes.
std::vector<std::string> PrivateNamespaceFor(const fs::path& users) {
  return {"unshare",
          "--mount",
          "--propagation",
          "private",
          "sh",
          "-c",
          "mount --bind \"$0\" /etc/passwd && mount -t tmpfs -o mode=755 tmpfs /run &&"
          " mkdir /run/sshd && exec \"$@\"",
          users.string()};
}

// One sshd for all the cases, taking only the test's own key for the user running the tests.
class SshServer {
 public:
  // Empty when it is running; otherwise why not.
  std::string Start() {
    folder_ = MakeRunFolder();
    if (folder_.empty()) return "cannot make a folder in " QUIBEL_SSH_TEST_FOLDER;
    if (!fs::exists(QUIBEL_SSHD)) return "no " QUIBEL_SSHD " (the fixture that unpacks it failed?)";
    const passwd* user = getpwuid(getuid());
    if (user == nullptr) return "this user has no name";
    user_ = user->pw_name;
    for (const char* key : {"host_key", "user_key"}) {
      const testing_support::ChildResult made = testing_support::RunCommand(
          {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (folder_ / key).string()});
      if (made.exit_status != 0) return "ssh-keygen failed (openssh-client installed?)";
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
      // sshd starts itself again for each connection, by its absolute path.
      std::vector<std::string> argv;
      if (getuid() == 0) argv = PrivateNamespaceFor(folder_ / "passwd");
      argv.insert(argv.end(), {fs::absolute(QUIBEL_SSHD).string(), "-D", "-e", "-f",
                               (folder_ / "sshd_config").string()});
      try {
        pid_ = testing_support::StartChildOn(argv, -1, output, output);
      } catch (const std::runtime_error& error) {
        close(output);
        return error.what();
      }
      close(output);
      const std::string listening = "Server listening on 127.0.0.1 port " + std::to_string(port_);
      std::optional<testing_support::ChildResult> ended;
      Eventually(
          [&] {
            ended = testing_support::AwaitChild(pid_, milliseconds(0),
                                                testing_support::Overdue::kLeaveRunning);
            return ended || ReadFile(log).find(listening) != std::string::npos;
          },
          kStartPatience);
      if (!ended && ReadFile(log).find(listening) != std::string::npos) return "";
      if (!ended) testing_support::AwaitChild(pid_, milliseconds(0));  // killed
      pid_ = 0;
      log_ = ReadFile(log);
      if (log_.find("Address already in use") == std::string::npos) break;
    }
    return "sshd did not start: " + log_;
  }

  ~SshServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      testing_support::AwaitChild(pid_, testing_support::kPatience);
    }
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }

  // The client's arguments for running `command` there on pipes, with X forwarded trusted (as
  // Debian's client forwards it by default, or `ssh -Y` anywhere) or not (`ssh -X` elsewhere).
  std::vector<std::string> Command(bool trusted, const std::string& command) const {
    return {"ssh", "-F",          (folder_ / "ssh_config").string(),
            "-X",  "-o",          std::string("ForwardX11Trusted=") + (trusted ? "yes" : "no"),
            "-T",  "quibel-test", command};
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
  bool trusted;  // the forwarding
  // On a terminal, Escape goes to the window; on pipes, standard input gives the keys, and
  // Escape is typed into ssh. The terminal is made there by script, as a login shell's would be
  // by sshd: sshd as an ordinary user cannot give a terminal to the tty group where the system
  // does not make it so.
  bool terminal;
};

void PrintTo(const Link& link, std::ostream* out) { *out << link.name; }

class SshWindowTest : public testing_support::XWindowTest {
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
    XWindowTest::SetUp();
  }

  void TearDown() override {
    if (input_ >= 0) close(input_);
    XWindowTest::TearDown();  // ends ssh, if it runs on
  }

  // Runs the program there over `link`, its window on this test's X server; ssh is the
  // fixture's program.
  void StartOver(const Link& link) {
    std::string command =
        "exec env SDL_VIDEODRIVER=x11 "
        "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 '" +
        std::string(QUIBEL_PROGRAM) + "'";
    if (link.terminal) command = "script -q -e -f -c \"" + command + "\" /dev/null";
    char output[] = "/tmp/qt-ssh-output-XXXXXX";
    const int out = mkstemp(output);
    ASSERT_GE(out, 0);
    errors_path_ = output;  // shown on failure, removed by the fixture
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    testing_support::ChildStart start;
    start.environment = environment_;
    try {
      program_ = testing_support::StartChildOn(server_->Command(link.trusted, command), input[0],
                                               out, out, start);
    } catch (const std::runtime_error&) {
    }
    close(out);
    close(input[0]);
    input_ = input[1];  // open while the run goes on: no end of input
    ASSERT_GT(program_, 0) << "cannot start ssh";
    ASSERT_TRUE(Eventually([&] { return RunEnded() || IsShown(ProgramWindow()); }, kStartPatience))
        << "the window was not shown";
    ASSERT_FALSE(RunEnded()) << "the run ended at start, status " << ended_->exit_status;
  }

  // Whether the run has ended (ssh with it, with its status), kept in ended_.
  bool RunEnded() {
    if (!ended_ && program_ > 0) {
      ended_ = testing_support::AwaitChild(program_, milliseconds(0),
                                           testing_support::Overdue::kLeaveRunning);
      if (ended_) program_ = 0;
    }
    return ended_.has_value();
  }

  // The title gives way to the figures, which go on arriving frame after frame.
  void AwaitFigures() {
    PressUntil("space", [&] { return RunEnded() || ShowsTheGraphicsScreen(Shoot()); });
    ASSERT_FALSE(RunEnded()) << "the run ended, status " << ended_->exit_status;
    const Screenshot first = Shoot();
    EXPECT_TRUE(Eventually([&] { return Shoot() != first; })) << "the frames stopped";
  }

  static SshServer* server_;
  static std::string why_no_server_;
  std::optional<testing_support::ChildResult> ended_;
  int input_ = -1;
};

SshServer* SshWindowTest::server_ = nullptr;
std::string SshWindowTest::why_no_server_;

// Each way of reaching the program.
class SshLinkTest : public SshWindowTest, public ::testing::WithParamInterface<Link> {};

TEST_P(SshLinkTest, TheWindowDrawsWithoutSharedMemoryAndEscapeEndsTheRunWithStatusZero) {
  const Link link = GetParam();
  StartOver(link);
  AwaitFigures();
  const auto pressed = testing_support::Clock::now();
  if (link.terminal) {
    Key("Escape");
  } else {
    ASSERT_EQ(write(input_, "\x1b", 1), 1);
  }
  ASSERT_TRUE(Eventually([&] { return RunEnded(); })) << "Escape did not end the run";
  std::printf("Escape to the end of ssh: %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(testing_support::Clock::now() - pressed)
                      .count()));
  EXPECT_EQ(ended_->exit_status, 0);
  const std::string output = ProgramErrors();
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
  StartOver({"Destroyed", true, true});
  AwaitFigures();
  XDestroyWindow(display_, ProgramWindow());
  XSync(display_, False);
  ASSERT_TRUE(Eventually([&] { return RunEnded(); })) << "the run went on without its window";
  EXPECT_EQ(ended_->exit_status, 0);
  const std::string output = ProgramErrors();
  EXPECT_EQ(output.find("X Error"), std::string::npos);
  EXPECT_NE(output.find("quibel-tanvor: the X server refused a request: Bad"), std::string::npos);
}

}  // namespace
