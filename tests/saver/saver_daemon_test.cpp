// The screensaver under the real xscreensaver daemon, as a user runs it: Xvfb with openbox, the
// daemon as an unprivileged user with a settings file that names only this hack, activated and
// deactivated by xscreensaver-command.
#include <gtest/gtest.h>
// clang-format off
#include "tests/support/figure_finder.h"
#include "tests/support/x_window_fixture.h"
// clang-format on

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace testing_support;

// The graphics screen exactly doubled on the whole screen, under a window manager.
constexpr ScreenSize kScreen{1280, 960, 0, 0, 1280, 960, 2, 0, true};
// xscreensaver launches no hack as root: run as root, the test runs it as nobody.
constexpr uid_t kNobody = 65534;

// The processes running `program` that a screensaver daemon started with the frozen clock: in
// their environment the daemon's window and libfaketime's setting.
std::vector<pid_t> DaemonsHacks(const std::filesystem::path& program) {
  std::vector<pid_t> found;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(program);
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || exe != wanted) continue;
    std::ifstream environment("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    bool window = false, frozen = false;
    std::string variable;
    while (std::getline(environment, variable, '\0')) {
      window = window || variable.starts_with("XSCREENSAVER_WINDOW=");
      frozen = frozen || variable.starts_with("FAKETIME=");
    }
    if (window && frozen) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// How long `pid` has waited for a processor while it could run, by the kernel's count; 0 where
// the kernel does not tell.
std::chrono::nanoseconds RunQueueWait(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long running = 0, waiting = 0;
  if (!(schedstat >> running >> waiting)) return {};
  return std::chrono::nanoseconds(waiting);
}

class XSaverDaemonTest : public XWindowTest {
 protected:
  XSaverDaemonTest() : XWindowTest(kScreen) {}

  void SetUp() override {
    if (std::string_view(QUIBEL_XSCREENSAVER).empty())
      GTEST_SKIP() << "xscreensaver is not installed";
    if (std::string_view(QUIBEL_LIBFAKETIME).empty())
      GTEST_SKIP() << "libfaketime is not installed";
    XWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The daemon's home in the build folder, the user's own: its settings, and the hack's status.
    // Run as root, the daemon runs as nobody, who may not reach the build folder (in root's home,
    // say): then the home, with a copy of the screensaver, is in /tmp.
    if (geteuid() == 0) {
      char pattern[] = "/tmp/qt-saver-daemon-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr) << "cannot make a folder in /tmp";
      home_ = pattern;
      saver_ = home_ / "quibel-tanvor-saver";
      std::filesystem::copy_file(QUIBEL_SAVER, saver_);
    } else {
      home_ = std::filesystem::path(QUIBEL_TEST_HOME) / ("daemon-" + std::to_string(getpid()));
      std::filesystem::remove_all(home_);
      std::filesystem::create_directories(home_);
    }
    status_path_ = home_ / "status";
    // The hack as the daemon starts it (--root, the window in XSCREENSAVER_WINDOW), its clock
    // frozen; a shell around it hands the quit signals on and keeps its exit status.
    const std::filesystem::path hack = home_ / "hack";
    std::ofstream(hack) << "#!/bin/sh\n"
                        << "LD_PRELOAD=" QUIBEL_LIBFAKETIME " " << saver_.string() << " --root &\n"
                        << "child=$!\n"
                        << "trap 'kill -TERM $child' TERM INT HUP\n"
                        << "wait $child\n"
                        << "wait $child\n"
                        << "echo $? > " << status_path_.string() << ".new\n"
                        << "mv " << status_path_.string() << ".new " << status_path_.string()
                        << "\n";
    std::filesystem::permissions(hack, std::filesystem::perms(0755));
    // The daemon runs its hacks at nice 10 unless told otherwise: on a machine busy with other
    // work (the other tests beside this one) the hack then falls far behind its pace, as a
    // screensaver should, and the pace could not be seen.
    std::ofstream(home_ / ".xscreensaver")
        << "timeout: 1:00:00\n"
        << "nice: 0\n"
        << "lock: False\n"
        << "fade: False\n"
        << "unfade: False\n"
        << "splash: False\n"
        << "mode: one\n"
        << "selected: 0\n"
        << "programs: \"Quibel Tanvor\" " << hack.string() << " \\n\n";
    if (geteuid() == 0) {
      for (const auto& path : {home_, home_ / ".xscreensaver", hack}) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
      }
    }
    // The first of a name counts: these go before the X programs' own.
    daemon_environment_ = {"HOME=" + home_.string(), "FAKETIME=2024-01-01 12:00:00",
                           "FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC",
                           "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
    daemon_environment_.insert(daemon_environment_.end(), environment_.begin(), environment_.end());
    const std::optional<pid_t> daemon =
        StartX(AsUser({QUIBEL_XSCREENSAVER, "--no-splash"}), daemon_environment_);
    ASSERT_TRUE(daemon) << "xscreensaver cannot be started";
    daemon_ = *daemon;
  }

  void TearDown() override {
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      if (!AwaitChild(daemon_, kPatience)) ADD_FAILURE() << "xscreensaver did not end";
    }
    for (const pid_t pid : DaemonsHacks(saver_)) kill(pid, SIGKILL);
    XWindowTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  // `command` run as the unprivileged user when this process is root.
  static std::vector<std::string> AsUser(std::vector<std::string> command) {
    if (geteuid() != 0) return command;
    command.insert(command.begin(),
                   {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return command;
  }

  // Tells the daemon `what` (-activate, -deactivate); true once it has taken the command.
  bool Command(const std::string& what) {
    const std::optional<pid_t> pid =
        StartX(AsUser({QUIBEL_XSCREENSAVER_COMMAND, what}), daemon_environment_);
    if (!pid) return false;
    const std::optional<ChildResult> ended = AwaitChild(*pid, kPatience);
    return ended && ended->exit_status == 0;
  }

  std::filesystem::path home_;
  std::filesystem::path saver_ = QUIBEL_SAVER;  // the screensaver the hack starts
  std::filesystem::path status_path_;
  std::vector<std::string> daemon_environment_;
  pid_t daemon_ = 0;
};

TEST_F(XSaverDaemonTest, ShowsTheTitleThenTheFrozenClocksFiguresAndEndsWhenDeactivated) {
  // The daemon takes commands once it has started up.
  ASSERT_TRUE(Eventually([&] { return Command("-activate"); }, kStartPatience))
      << "xscreensaver took no -activate";
  // The daemon starts the hack then: a start-up, as slow as the machine is busy.
  Screenshot shot;
  ASSERT_TRUE(Eventually(
      [&] {
        shot = Shoot();
        return ShowsTitle(shot) && !ShowsGraphics(shot);
      },
      kStartPatience))
      << "no title";
  const std::vector<pid_t> hacks = DaemonsHacks(saver_);
  ASSERT_EQ(hacks.size(), 1u) << "not one hack for the one screen";

  // Looks over a second and a half: each the screen of the full-speed run for the frozen clock,
  // some figure count on, at about a batch a second. A frame goes out in parts, so a look taken
  // while they arrive shows none of the run's screens: most looks are whole.
  // With each, how long the hack had waited for a processor by then.
  std::vector<Picture> pictures;
  std::vector<std::chrono::nanoseconds> waited;
  ASSERT_TRUE(Eventually([&] {
    pictures = {SeePicture(display_, DefaultRootWindow(display_), 0, 0, 2)};
    waited = {RunQueueWait(hacks.front())};
    return ShowsDrawing(pictures.front());
  })) << "no figures";
  for (int look = 0; look < 10; ++look) {
    std::this_thread::sleep_for(milliseconds(150));
    pictures.push_back(SeePicture(display_, DefaultRootWindow(display_), 0, 0, 2));
    waited.push_back(RunQueueWait(hacks.front()));
  }

  const Clock::time_point asked = Clock::now();
  ASSERT_TRUE(Command("-deactivate"));
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(status_path_); }))
      << "the hack did not end";
  std::printf("the hack ended %lld ms after -deactivate was sent\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - asked).count()));
  std::ifstream status(status_path_);
  int exit_status = -1;
  status >> exit_status;
  EXPECT_EQ(exit_status, 0);
  EXPECT_TRUE(Eventually([&] { return DaemonsHacks(saver_).empty(); })) << "a hack left running";

  struct Found {
    const Picture* picture;
    std::uint64_t figures;
    std::chrono::nanoseconds waited;
  };
  std::vector<Found> found;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_TRUE(pictures[i].in_palette);
    const std::vector<Picture> one = {pictures[i]};
    const std::optional<std::uint64_t> figures = FigureFinder(one, 100000).Find({12, 0, 0, 0})[0];
    if (figures) found.push_back({&pictures[i], *figures, waited[i]});
  }
  std::printf("%zu of %zu looks found in the run\n", found.size(), pictures.size());
  ASSERT_GE(found.size(), pictures.size() / 2)
      << "most looks are no screen of the run for 12:00:00.00";
  // Wide bounds: they tell the screensaver's pace from full speed, not how well it keeps time.
  // A busy machine may keep the hack waiting for a processor; a wait longer than the pace makes
  // up (a twentieth of a second) costs its figures, so the lowest rate is that of the time the
  // hack was let run.
  const Found &first = found.front(), &last = found.back();
  const double rate = Rate(*first.picture, first.figures, *last.picture, last.figures);
  const std::chrono::duration<double> span = last.picture->seen - first.picture->seen;
  const std::chrono::duration<double> kept_waiting = last.waited - first.waited;
  const double run_rate =
      static_cast<double>(last.figures - first.figures) / (span - kept_waiting).count();
  std::printf("%.0f figures/s, %.0f over the %.0f of %.0f ms the hack was let run\n", rate,
              run_rate, 1000 * (span - kept_waiting).count(), 1000 * span.count());
  EXPECT_LT(rate, 1751 * 1.5);
  EXPECT_GT(run_rate, 1751 * 0.5);
}

}  // namespace
