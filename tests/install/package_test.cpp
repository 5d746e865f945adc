// The Debian package, checked without installing it: the system's own packages stay as they
// are. CPack builds it into a temporary folder; dpkg-deb lists and unpacks it there; apt only
// simulates installing it; lintian judges it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// One package for all the cases of a run, built from this build folder and unpacked beside it.
class DebianPackage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolder;
    built_ = RunCommand({QUIBEL_CPACK, "-G", "DEB", "-B", folder_->path().string(), "--config",
                         std::string(QUIBEL_BUILD_DIR) + "/CPackConfig.cmake"});
    debs_.clear();
    for (const auto& entry : fs::directory_iterator(folder_->path())) {
      if (entry.path().extension() == ".deb") debs_.push_back(entry.path());
    }
    if (debs_.size() == 1) {
      unpacked_ = RunCommand({"dpkg-deb", "-x", deb(), root().string()});
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(built_.exit_status, 0) << built_.out << built_.err;
    ASSERT_EQ(debs_.size(), 1u) << built_.out;
    ASSERT_EQ(unpacked_.exit_status, 0) << unpacked_.err;
  }

  static std::string deb() { return debs_.front().string(); }
  // Where the package is unpacked: its files as they would be under /.
  static fs::path root() { return folder_->path() / "root"; }

  static TemporaryFolder* folder_;
  static testing_support::ChildResult built_, unpacked_;
  static std::vector<fs::path> debs_;
};

TemporaryFolder* DebianPackage::folder_ = nullptr;
testing_support::ChildResult DebianPackage::built_, DebianPackage::unpacked_;
std::vector<fs::path> DebianPackage::debs_;

TEST_F(DebianPackage, HoldsTheInstalledFilesUnderUsrAndNothingThatDpkgCouldNotRemove) {
  EXPECT_EQ(debs_.front().filename().string().rfind(
                std::string(kPackage) + "_" QUIBEL_PROJECT_VERSION "_", 0),
            0u)
      << debs_.front().filename();
  const auto listed = RunCommand({"dpkg-deb", "--contents", deb()});
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  std::set<std::string> files;
  const std::regex file_line(R"(^-\S+ root/root +\d+ \S+ \S+ \./usr/(\S+)$)");
  for (const std::string& line : Lines(listed.out)) {
    std::smatch match;
    if (std::regex_search(line, match, file_line)) {
      files.insert(match[1]);
    } else {
      // Besides plain files owned by root, only folders.
      EXPECT_EQ(line.rfind("drwxr-xr-x root/root ", 0), 0u) << line;
    }
  }
  EXPECT_EQ(files, install_testing::InstalledFiles());

  // No maintainer scripts: dpkg alone puts the files in place and removes every one of them.
  const auto control = RunCommand({"dpkg-deb", "--ctrl-tarfile", deb()});
  ASSERT_EQ(control.exit_status, 0);
  const auto members = RunCommand({"tar", "-t"}, nullptr, control.out);
  ASSERT_EQ(members.exit_status, 0) << members.err;
  std::set<std::string> listed_members;
  for (const std::string& member : Lines(members.out)) {
    if (member != "./") listed_members.insert(member);
  }
  EXPECT_EQ(listed_members, (std::set<std::string>{"./control", "./md5sums"}));
}

TEST_F(DebianPackage, DependsOnThePackagesOfEveryLinkedLibraryAndAptCouldInstallIt) {
  const auto depends = RunCommand({"dpkg-deb", "--field", deb(), "Depends"});
  ASSERT_EQ(depends.exit_status, 0) << depends.err;
  std::set<std::string> depended;
  const std::regex name(R"((?:^|[,|]\s*)([a-z0-9][a-z0-9+.-]+))");
  for (auto it = std::sregex_iterator(depends.out.begin(), depends.out.end(), name);
       it != std::sregex_iterator(); ++it) {
    depended.insert((*it)[1]);
  }
  // libpng's for both programs, and SDL2's for the window.
  std::set<std::string> linked = PackagesOfLinkedLibraries(QUIBEL_PROGRAM);
  linked.merge(PackagesOfLinkedLibraries(QUIBEL_RENDER_TOOL));
  EXPECT_TRUE(linked.contains("libpng16-16"));
  for (const std::string& package : linked) {
    EXPECT_TRUE(depended.contains(package)) << package << " missing from: " << depends.out;
  }

  // apt finds everything the package needs, and would install it; a simulation takes no lock,
  // and its log (of the installation it plans) goes to the temporary folder.
  const auto simulated =
      RunCommand({"apt-get", "install", "--simulate", "--no-install-recommends", "-o",
                  "Debug::NoLocking=true", "-o", "Dir::Log=" + folder_->path().string(), deb()});
  EXPECT_EQ(simulated.exit_status, 0) << simulated.out << simulated.err;
  EXPECT_TRUE(
      std::regex_search(simulated.out, std::regex("(^|\n)Inst " + std::string(kPackage) + " ")))
      << simulated.out;
}

TEST_F(DebianPackage, UnpackedProgramsRunAndTheDesktopEntryStartsThePackagedOne) {
  const fs::path programs = root() / "usr" / QUIBEL_BINDIR;
  // Plain streams (pipes) and no display: the title, then the error ending of a console without
  // graphics, status 0.
  const std::vector<std::string> no_display = {"PATH=" + programs.string() + ":/usr/bin:/bin"};
  const auto run = RunCommand({(programs / kPackage).string()}, &no_display, "\x1b");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Q U I B E L     T A N V O R\r\n", 0), 0u) << run.out;
  const auto render = RunCommand({(programs / "quibel-tanvor-render").string(), "--clock",
                                  "12:00:00.50", "--figures", "2", "--list"},
                                 &no_display);
  EXPECT_EQ(render.exit_status, 0) << render.err;
  EXPECT_EQ(Lines(render.out).size(), 3u) << render.out;

  // The desktop entry's command, looked up on a PATH that starts with the packaged programs, is
  // the packaged program.
  const auto desktop = install_testing::ReadFile(root() / "usr" / install_testing::kDesktopEntry);
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(desktop, exec, std::regex(R"(\nExec=(\S+))"))) << desktop;
  const auto found = RunCommand({"/bin/sh", "-c", "command -v " + exec[1].str()}, &no_display);
  EXPECT_EQ(found.out, (programs / kPackage).string() + "\n");
}

// The screensaver daemons find the hack where the package puts it.
TEST_F(DebianPackage, ScreensaverEntryNamesThePackagedHack) {
  const auto entry = install_testing::ReadFile(root() / "usr" / install_testing::kScreensaverEntry);
  EXPECT_NE(entry.find("\nExec=/usr/" + std::string(install_testing::kScreensaver) + " --root\n"),
            std::string::npos)
      << entry;
  const auto help =
      RunCommand({(root() / "usr" / install_testing::kScreensaver).string(), "--help"});
  EXPECT_EQ(help.exit_status, 0) << help.err;
  EXPECT_NE(help.out.find("--window-id"), std::string::npos) << help.out;
}

TEST_F(DebianPackage, LintianFindsNoErrorNoWarningAndNoMissingHardening) {
  // Its informational notes too, where the missing hardening shows. Its own temporary files go to
  // the temporary folder, which goes with everything in it.
  const auto checked = RunCommand({"env", "TMPDIR=" + folder_->path().string(), "lintian",
                                   "--display-info", "--tag-display-limit", "0", deb()});
  ASSERT_NE(checked.exit_status, 127) << "lintian is missing: sh scripts/setup.sh test";
  EXPECT_EQ(checked.exit_status, 0) << checked.out << checked.err;
  for (const std::string& line : Lines(checked.out)) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
#ifdef QUIBEL_HARDENED
    EXPECT_EQ(line.find(" hardening-"), std::string::npos) << line;
#endif
  }
}

// What the package says of itself agrees with what it holds: a demo to watch is an amusement, in
// Debian's section games with its programs in /usr/games, its manual pages in section 6 and its
// desktop entry under Game; the maintainer is the one the changelog names.
TEST_F(DebianPackage, SectionMaintainerAndDesktopAgreeWithWhatTheProgramIs) {
  const auto field = [](const char* name) {
    const auto value = RunCommand({"dpkg-deb", "--field", deb(), name});
    EXPECT_EQ(value.exit_status, 0) << value.err;
    return value.out.substr(0, value.out.find('\n'));
  };
  EXPECT_EQ(field("Section"), "games");
  EXPECT_EQ(std::string(QUIBEL_BINDIR), "games");
  EXPECT_TRUE(fs::is_regular_file(root() / "usr/share/man/man6/quibel-tanvor.6.gz"));
  const auto desktop = install_testing::ReadFile(root() / "usr" / install_testing::kDesktopEntry);
  EXPECT_NE(desktop.find("\nCategories=Game;Amusement;\n"), std::string::npos) << desktop;

  const auto changelog =
      install_testing::ReadFile(std::string(QUIBEL_SOURCE_DIR) + "/packaging/changelog");
  std::smatch trailer;
  ASSERT_TRUE(std::regex_search(changelog, trailer, std::regex("\n -- ([^<\n]+ <[^>\n]+>)  ")));
  EXPECT_EQ(field("Maintainer"), trailer[1].str());
}

TEST_F(DebianPackage, MetainfoAndDesktopEntryPassAppstreamTogether) {
  // The tree as it would be installed: the metainfo, the desktop entry it names, the icons.
  const auto validated =
      RunCommand({"appstreamcli", "validate-tree", "--no-net", "--pedantic", root().string()});
  ASSERT_NE(validated.exit_status, 127) << "appstreamcli is missing: sh scripts/setup.sh test";
  EXPECT_EQ(validated.exit_status, 0) << validated.out << validated.err;
  for (const std::string& line : Lines(validated.out)) {
    for (const char* flag : {"E: ", "W: ", "P: "}) {
      EXPECT_EQ(line.find(flag), std::string::npos) << line;
    }
  }
}

// The time the package's files carry when SOURCE_DATE_EPOCH is not set: the last commit's, or
// where git cannot tell it (a copied tree, a machine without git) the changelog's first entry's.
std::string ExpectedPackageTime() {
  const char* set = std::getenv("SOURCE_DATE_EPOCH");
  std::string when = set != nullptr && *set != '\0' ? "@" + std::string(set) : "";
  if (when.empty()) {
    const auto commit = RunCommand({"git", "-C", QUIBEL_SOURCE_DIR, "log", "-1", "--format=%ct"});
    const std::string seconds = commit.out.substr(0, commit.out.find('\n'));
    if (commit.exit_status == 0 && !seconds.empty() &&
        seconds.find_first_not_of("0123456789") == std::string::npos) {
      when = "@" + seconds;
    }
  }
  if (when.empty()) {
    const auto changelog =
        install_testing::ReadFile(std::string(QUIBEL_SOURCE_DIR) + "/packaging/changelog");
    std::smatch trailer;
    EXPECT_TRUE(
        std::regex_search(changelog, trailer, std::regex("\n -- [^<\n]+ <[^>\n]+>  ([^\n]+)")))
        << changelog;
    when = trailer.empty() ? "" : trailer[1].str();
  }
  const auto time = RunCommand({"date", "-u", "-d", when, "+%F %T"});
  return time.out.substr(0, time.out.find('\n'));
}

TEST_F(DebianPackage, EveryFileCarriesTheLastCommitsTime) {
  const std::string expected = ExpectedPackageTime();
  ASSERT_EQ(expected.size(), 19u) << expected;
  for (const char* part : {"--fsys-tarfile", "--ctrl-tarfile"}) {
    const auto archive = RunCommand({"dpkg-deb", part, deb()});
    ASSERT_EQ(archive.exit_status, 0) << archive.err;
    const auto listed =
        RunCommand({"tar", "-t", "-v", "--utc", "--full-time"}, nullptr, archive.out);
    ASSERT_EQ(listed.exit_status, 0) << listed.err;
    ASSERT_FALSE(listed.out.empty());
    for (const std::string& line : Lines(listed.out)) {
      EXPECT_NE(line.find(" " + expected + " "), std::string::npos) << part << ": " << line;
    }
  }
}

}  // namespace
