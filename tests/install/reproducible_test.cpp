// Two builds of one commit give the same Debian package, byte for byte: this build's, and one
// configured and built afresh in another folder, later, with the same options.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/install/install_support.h"

namespace {

namespace fs = std::filesystem;
using install_testing::ReadFile;
using install_testing::RunCommand;
using install_testing::TemporaryFolder;

// The .deb that cpack makes from `build` in `folder`, or an empty path.
fs::path BuildPackage(const fs::path& build, const fs::path& folder) {
  const auto built = RunCommand({QUIBEL_CPACK, "-G", "DEB", "-B", folder.string(), "--config",
                                 (build / "CPackConfig.cmake").string()});
  EXPECT_EQ(built.exit_status, 0) << built.out << built.err;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".deb") return entry.path();
  }
  return {};
}

TEST(ReproduciblePackage, AFreshBuildInAnotherFolderGivesTheSameDebByteForByte) {
  TemporaryFolder folder;
  const fs::path fresh = folder.path() / "fresh-build";
  std::vector<std::string> configure = {QUIBEL_CMAKE, "-S", QUIBEL_SOURCE_DIR, "-B", fresh.string()};
  std::istringstream options(QUIBEL_FRESH_BUILD_OPTIONS);
  for (std::string option; std::getline(options, option, '|');) configure.push_back(option);
  // Building takes longer than a command is given: the build runs without a time limit of its own.
  const auto configured = testing_support::RunChild(configure);
  ASSERT_EQ(configured.exit_status, 0) << configured.out << configured.err;
  const unsigned jobs = std::max(2u, std::thread::hardware_concurrency());
  const auto built = testing_support::RunChild(
      {QUIBEL_CMAKE, "--build", fresh.string(), "--parallel", std::to_string(jobs)});
  ASSERT_EQ(built.exit_status, 0) << built.out << built.err;

  const fs::path ours = BuildPackage(QUIBEL_BUILD_DIR, folder.path() / "ours");
  const fs::path theirs = BuildPackage(fresh, folder.path() / "fresh");
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours.filename(), theirs.filename());
  const std::string our_bytes = ReadFile(ours);
  EXPECT_GT(our_bytes.size(), 1000u);
  EXPECT_TRUE(our_bytes == ReadFile(theirs))
      << "the packages differ; compare them with diffoscope " << ours << " " << theirs;
}

// A missing tool of the package's build is said in one line, with the package that has it.
TEST(ReproduciblePackage, AMissingToolIsOneLineNamingItsPackage) {
  TemporaryFolder folder;
  const auto built = RunCommand(
      {QUIBEL_CPACK, "-G", "DEB", "-B", folder.path().string(), "--config",
       std::string(QUIBEL_BUILD_DIR) + "/CPackConfig.cmake", "-D",
       "CPACK_QUIBEL_TOOLS=dpkg-shlibdeps=dpkg-dev;quibel-tanvor-missing-tool=missing-package"});
  EXPECT_NE(built.exit_status, 0);
  const std::string said = built.out + built.err;
  EXPECT_NE(said.find("\n   Building the Debian package needs missing-package: sh scripts/setup.sh "
                      "package installs them\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("dpkg-dev"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
