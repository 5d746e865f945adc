/*
 * Works out which files an install should leave under its prefix, and reads files and text for the
 * tests that check them. The expected set joins fixed paths with icon paths built from the
 * configured sizes and licence paths found in the source tree, so a new size or licence is
 * expected without a change here.
 */
#include "tests/install/install_support.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace install_testing {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A list "16,48" gives 16 and 48; an item that does not start with a number makes std::stoi throw.
std::vector<int> IconSizes() {
  std::vector<int> sizes;
  std::istringstream list(QUIBEL_ICON_SIZES);
  for (std::string size; std::getline(list, size, ',');) sizes.push_back(std::stoi(size));
  return sizes;
}

std::string IconPath(int size) {
  const std::string side = std::to_string(size);
  return "share/icons/hicolor/" + side + "x" + side + "/apps/quibel-tanvor.png";
}

std::string ScalableIconPath() { return "share/icons/hicolor/scalable/apps/quibel-tanvor.svg"; }

std::vector<std::filesystem::path> LicenceFiles() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path folder = std::filesystem::path(QUIBEL_SOURCE_DIR) / "licences";
  // Without this check the iterator below would throw when there is no licences folder; no folder
  // means no licences.
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder));
  }
  return files;
}

std::set<std::string> InstalledFiles() {
  std::set<std::string> files = {
      QUIBEL_BINDIR "/quibel-tanvor",
      QUIBEL_BINDIR "/quibel-tanvor-render",
      kScreensaver,
      kScreensaverSettings,
      kScreensaverEntry,
      "share/man/man6/quibel-tanvor.6.gz",
      "share/man/man6/quibel-tanvor-render.6.gz",
      kDesktopEntry,
      kMetainfo,
      ScalableIconPath(),
      "share/doc/quibel-tanvor/changelog.gz",
      "share/doc/quibel-tanvor/copyright",
  };
  for (const int size : IconSizes()) files.insert(IconPath(size));
  // Paths stay relative to the licences folder, so subfolders are kept under the doc folder.
  for (const std::filesystem::path& licence : LicenceFiles()) {
    files.insert((std::filesystem::path("share/doc/quibel-tanvor") / licence).string());
  }
  return files;
}

// "a\r\n\r\nb\n" gives "a", "" and "b": blank lines are kept, and the final line end adds no extra
// line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace install_testing
