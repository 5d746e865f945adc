// Helpers for the tests of the installed program: commands, temporary folders, files.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/key_names.h"
#include "tests/support/temporary_folder.h"

namespace install_testing {

using testing_support::RunCommand;

using testing_support::TemporaryFolder;

std::string ReadFile(const std::filesystem::path& path);

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The sizes of the installed icon, and where each is installed, relative to the prefix; and the
// scalable one.
std::vector<int> IconSizes();
std::string IconPath(int size);
std::string ScalableIconPath();

// The desktop entry and the AppStream metainfo, relative to the prefix, named by the program's
// AppStream id.
inline constexpr const char* kDesktopEntry = "share/applications/" QUIBEL_APP_ID ".desktop";
inline constexpr const char* kMetainfo = "share/metainfo/" QUIBEL_APP_ID ".metainfo.xml";
// The screensaver: the hack where xscreensaver looks for hacks, its settings for xscreensaver,
// and the entry through which xfce4-screensaver and mate-screensaver find it.
inline constexpr const char* kScreensaver = "libexec/xscreensaver/quibel-tanvor";
inline constexpr const char* kScreensaverSettings = "share/xscreensaver/config/quibel-tanvor.xml";
inline constexpr const char* kScreensaverEntry =
    "share/applications/screensavers/quibel-tanvor.desktop";

// The licence texts of what the binaries embed, relative to the licences folder.
std::vector<std::filesystem::path> LicenceFiles();

// Every file that installing puts in place, relative to the prefix (folders left out).
std::set<std::string> InstalledFiles();

using testing_support::kKeyNames;

}  // namespace install_testing
