// Where kept pictures go, and what a kept picture's file holds.
#include "hosts/common/picture_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "console/screen.h"
#include "tests/support/png_reading.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

using Home = testing_support::TemporaryFolder;

struct FolderCase {
  const char* name;
  const char* user_dirs;  // user-dirs.dirs in ~/.config, or none
  const char* make;       // a folder made under the home folder, or none
  const char* expected;   // under the home folder ("" for the home folder itself)
};

TEST(PicturesFolder, FollowsUserDirsThenPicturesThenHome) {
  // A folder from user-dirs counts only if it exists: "Gone" is never made, so the answer falls to
  // Pictures. In the commented-line case Bilder does exist but Pictures does not, so taking the
  // comment for a setting would give Bilder instead of the home folder.
  const FolderCase cases[] = {
      {"user-dirs under $HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder", "Bilder"},
      {"user-dirs naming no folder", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", "Pictures", "Pictures"},
      {"user-dirs without pictures", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "Pictures", "Pictures"},
      {"a commented line", "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder", ""},
      {"no user-dirs, ~/Pictures", nullptr, "Pictures", "Pictures"},
      {"nothing", nullptr, nullptr, ""},
  };
  for (const FolderCase& test : cases) {
    SCOPED_TRACE(test.name);
    // A new home for each case, so that folders made for one row cannot satisfy the next.
    Home home;
    if (test.user_dirs != nullptr) {
      fs::create_directories(home.path() / ".config");
      std::ofstream(home.path() / ".config" / "user-dirs.dirs") << test.user_dirs;
    }
    if (test.make != nullptr) fs::create_directories(home.path() / test.make);
    // HOME is the only variable the lookup knows; other names give null, which keeps the real
    // environment of whoever runs the test out of the result.
    const std::map<std::string, std::string> environment = {{"HOME", home.path().string()}};
    const fs::path folder = hosts::PicturesFolder([&](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    });
    // The home folder is compared by itself because joining an empty path adds a trailing
    // separator, and the result would not equal the plain path.
    EXPECT_EQ(folder,
              std::string(test.expected).empty() ? home.path() : home.path() / test.expected);
  }
}

TEST(SavePicture, WritesIndexedPixelsAndTheFactsAndNeverReplacesAFile) {
  Home home;
  hosts::picture::IndexedPicture picture{640, 480, std::vector<std::uint8_t>(640 * 480)};
  // 7 and 16 share no factor, so any 16 pixels in a row hold each palette index once: 0, 7, 14, 5
  // and so on. An index lost or changed on the way to the file and back would show.
  for (std::size_t at = 0; at < picture.pixels.size(); ++at) picture.pixels[at] = at * 7 % 16;
  console::PictureFacts facts;
  facts.figures = 1822;
  facts.clock_read = true;
  facts.clock = {12, 0, 0, 50};
  // A fixed time, used for each save in this test, so that the names would clash unless
  // SavePicture tells them apart.
  const std::time_t when = 1'798'200'000;
  const hosts::SavedPicture first = hosts::SavePicture(home.path(), picture, facts, when);
  ASSERT_EQ(first.error, "");
  // The same folder, picture and time again: the second file must get a name of its own, ending in
  // "-2", and leave the first in place.
  const hosts::SavedPicture second = hosts::SavePicture(home.path(), picture, facts, when);
  ASSERT_EQ(second.error, "");
  EXPECT_NE(first.path, second.path);
  EXPECT_TRUE(fs::path(first.path).filename().string().starts_with("quibel-tanvor-"));
  EXPECT_TRUE(second.path.ends_with("-2.png")) << second.path;

  const testing_support::IndexedPng back = testing_support::ReadIndexedPng(first.path);
  EXPECT_EQ(back.width, 640u);
  EXPECT_EQ(back.height, 480u);
  EXPECT_EQ(back.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(back.palette_entries, 16);
  EXPECT_TRUE(back.indexes == picture.pixels);
  EXPECT_EQ(back.texts.at("Figures"), "1822");
  EXPECT_EQ(back.texts.at("Clock"), "12:00:00.50");

  // Before the clock is read there is no reading to give.
  facts.clock_read = false;
  const testing_support::IndexedPng title =
      testing_support::ReadIndexedPng(hosts::SavePicture(home.path(), picture, facts, when).path);
  EXPECT_EQ(title.texts.count("Clock"), 0u);
}

TEST(SavePicture, AFolderThatCannotTakeAFileIsSaidAndLeavesNothing) {
  hosts::picture::IndexedPicture picture{720, 400, std::vector<std::uint8_t>(720 * 400)};
  // Two ways to fail: /proc exists but takes no new files, even from root, and the other folder
  // does not exist. Both must come back as an error text with an empty path.
  for (const char* folder : {"/proc", "/nonexistent-quibel-folder"}) {
    SCOPED_TRACE(folder);
    const hosts::SavedPicture saved = hosts::SavePicture(folder, picture, {}, 0);
    EXPECT_EQ(saved.path, "");
    EXPECT_NE(saved.error, "");
  }
}

}  // namespace
