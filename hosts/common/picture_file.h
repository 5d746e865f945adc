// Pictures of the screen that the user keeps: where they go, and each one a new PNG file in the
// palette's own colours with what the run had drawn in its text.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "console/host.h"
#include "hosts/picture/frame.h"

namespace hosts {

// Looks up an environment variable; nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;

// The user's pictures folder: XDG_PICTURES_DIR as user-dirs.dirs names it (under
// XDG_CONFIG_HOME, else ~/.config), else ~/Pictures where it exists, else the home folder.
std::filesystem::path PicturesFolder(const Environment& environment);

struct SavedPicture {
  std::string path;   // the new file, when it was written
  std::string error;  // otherwise why not, in a few words
};

// Writes `picture` as a new file in `folder`, named for the local time `when`
// (quibel-tanvor-YYYY-MM-DD-HHMMSS.png, then -2, -3 ... when that is taken). Never replaces
// a file; a file it could not finish is removed.
SavedPicture SavePicture(const std::filesystem::path& folder,
                         const picture::IndexedPicture& picture, const console::PictureFacts& facts,
                         std::time_t when);

}  // namespace hosts
