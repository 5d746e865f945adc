// The Debian package: CPack builds it, apt installs it with its dependencies, the installed
// program runs, and dpkg removes it without leaving a file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/install/install_support.h"

namespace {

namespace fs = std::filesystem;
using install_testing::Lines;
using install_testing::RunCommand;
using install_testing::TemporaryFolder;

constexpr const char* kPackage = "quibel-tanvor";

bool PackageInstalled() {
  const auto status = RunCommand({"dpkg-query", "-W", "-f=${Status}", kPackage});
  return status.exit_status == 0 && status.out == "install ok installed";
}

// The Debian packages whose shared libraries `binary` links directly.
std::set<std::string> PackagesOfLinkedLibraries(const std::string& binary) {
  std::set<std::string> needed;
  const std::regex needed_line(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  const auto dynamic = RunCommand({"readelf", "-d", binary});
  EXPECT_EQ(dynamic.exit_status, 0) << dynamic.err;
  for (const std::string& line : Lines(dynamic.out)) {
    std::smatch match;
    if (std::regex_search(line, match, needed_line)) needed.insert(match[1]);
  }
  std::set<std::string> packages;
  const std::regex resolved_line(R"(^\s*(\S+) => (/\S+))");
  const auto libraries = RunCommand({"ldd", binary});
  for (const std::string& line : Lines(libraries.out)) {
    std::smatch match;
    if (!std::regex_search(line, match, resolved_line) || !needed.contains(match[1])) continue;
    // Debian 12 keeps libraries under /usr with /lib a link to it; dpkg knows either name.
    std::string path = match[2];
    auto owner = RunCommand({"dpkg-query", "-S", path});
    if (owner.exit_status != 0 && path.rfind("/usr/", 0) != 0) {
      owner = RunCommand({"dpkg-query", "-S", "/usr" + path});
    }
    EXPECT_EQ(owner.exit_status, 0) << "no package owns " << path;
    const std::string name = owner.out.substr(0, owner.out.find_first_of(":,"));
    packages.insert(name);
  }
  return packages;
}

// Other runs of this test (another build folder, another developer) take turns with the system's
// package database.
class PackageLock {
 public:
  PackageLock() : fd_(open("/tmp/quibel-tanvor-package-test.lock", O_CREAT | O_RDWR, 0600)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~PackageLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

TEST(DebianPackage, BuildsInstallsRunsAndRemovesCleanly) {
  if (geteuid() != 0) GTEST_SKIP() << "installing a package with dpkg needs root";
  PackageLock lock;
  if (PackageInstalled()) GTEST_SKIP() << kPackage << " is installed here already: left alone";

  TemporaryFolder folder;
  const auto built = RunCommand({QT_CPACK, "-G", "DEB", "-B", folder.path().string(), "--config",
                                 std::string(QT_BUILD_DIR) + "/CPackConfig.cmake"});
  ASSERT_EQ(built.exit_status, 0) << built.out << built.err;
  std::vector<fs::path> debs;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    if (entry.path().extension() == ".deb") debs.push_back(entry.path());
  }
  ASSERT_EQ(debs.size(), 1u) << built.out;
  const std::string deb = debs.front().string();
  EXPECT_EQ(
      debs.front().filename().string().rfind(std::string(kPackage) + "_" QT_PROJECT_VERSION "_", 0),
      0u);

  // Every library the programs link comes from a package the package depends on: libpng's,
  // and SDL2's for the window.
  const auto depends = RunCommand({"dpkg-deb", "-f", deb, "Depends"});
  ASSERT_EQ(depends.exit_status, 0) << depends.err;
  std::set<std::string> depended;
  const std::regex name(R"((?:^|[,|]\s*)([a-z0-9][a-z0-9+.-]+))");
  for (auto it = std::sregex_iterator(depends.out.begin(), depends.out.end(), name);
       it != std::sregex_iterator(); ++it) {
    depended.insert((*it)[1]);
  }
  std::set<std::string> linked = PackagesOfLinkedLibraries(QT_PROGRAM);
  linked.merge(PackagesOfLinkedLibraries(QT_RENDER_TOOL));
  EXPECT_TRUE(linked.contains("libpng16-16"));
  for (const std::string& package : linked) {
    EXPECT_TRUE(depended.contains(package)) << package << " missing from: " << depends.out;
  }

  // apt brings in whatever the package depends on.
  const auto installed =
      RunCommand({"env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y",
                  "--no-install-recommends", "-o", "DPkg::Lock::Timeout=120", deb});
  ASSERT_EQ(installed.exit_status, 0) << installed.out << installed.err;
  struct RemoveOnFailure {
    ~RemoveOnFailure() {
      if (PackageInstalled()) RunCommand({"dpkg", "-r", kPackage});
    }
  } remove_on_failure;
  ASSERT_TRUE(PackageInstalled());
  const auto listed = RunCommand({"dpkg-query", "-L", kPackage});
  ASSERT_EQ(listed.exit_status, 0);
  const std::vector<std::string> files = Lines(listed.out);
  for (const char* file : {"/usr/bin/quibel-tanvor", "/usr/bin/quibel-tanvor-render",
                           "/usr/share/man/man6/quibel-tanvor.6.gz",
                           "/usr/share/applications/quibel-tanvor.desktop"}) {
    EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
  }

  // The desktop entry's command is the installed program, found on the PATH.
  const std::vector<std::string> no_display = {"PATH=/usr/bin:/bin"};
  const auto desktop = install_testing::ReadFile("/usr/share/applications/quibel-tanvor.desktop");
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(desktop, exec, std::regex(R"(\nExec=(\S+))"))) << desktop;
  const auto found = RunCommand({"/bin/sh", "-c", "command -v " + exec[1].str()}, &no_display);
  EXPECT_EQ(found.out, "/usr/bin/quibel-tanvor\n");

  // The installed program, with plain streams (pipes) and no display: the title, then the error
  // ending of a console without graphics, status 0.
  const auto run = RunCommand({"/usr/bin/quibel-tanvor"}, &no_display, "\x1b");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Q U I B E L     T A N V O R\r\n", 0), 0u) << run.out;
  const auto render = RunCommand(
      {"/usr/bin/quibel-tanvor-render", "--clock", "12:00:00.50", "--figures", "2", "--list"},
      &no_display);
  EXPECT_EQ(render.exit_status, 0) << render.err;
  EXPECT_EQ(Lines(render.out).size(), 3u) << render.out;

  const auto removed = RunCommand({"dpkg", "-r", kPackage});
  ASSERT_EQ(removed.exit_status, 0) << removed.out << removed.err;
  EXPECT_FALSE(PackageInstalled());
  for (const std::string& file : files) {
    if (fs::is_directory(file)) continue;  // folders such as /usr/bin stay for other packages
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " left behind";
  }
  EXPECT_FALSE(fs::exists("/usr/share/doc/quibel-tanvor"));
}

}  // namespace
