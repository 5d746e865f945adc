#include "tools/render/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace render {

namespace {

namespace fs = std::filesystem;

// Symbolic links followed this many times at most, as the system itself does.
constexpr int kMostLinksFollowed = 40;

// The name a chain of symbolic links ends at (the path itself when it is none): replacing that
// name keeps the links, and a dangling one gets its target made.
fs::path FollowLinks(fs::path path) {
  for (int hops = 0; hops < kMostLinksFollowed; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Writes the PNG to `file`; empty or why not. The file is closed either way.
std::string WritePng(std::FILE* file, const console::Screen& screen) {
  std::array<png_byte, console::kPalette.size() * 3> colour_map{};
  for (std::size_t index = 0; index < console::kPalette.size(); ++index) {
    const console::Rgb6 colour = console::kPalette[index];
    colour_map[index * 3 + 0] = console::EightBitLevel(colour.red);
    colour_map[index * 3 + 1] = console::EightBitLevel(colour.green);
    colour_map[index * 3 + 2] = console::EightBitLevel(colour.blue);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = console::kGraphicsWidth;
  image.height = console::kGraphicsHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = console::kPalette.size();
  errno = 0;
  const bool written = png_image_write_to_stdio(&image, file, 0, screen.pixels.data(),
                                                console::kGraphicsWidth, colour_map.data()) != 0;
  // libpng names only its own troubles; a failed write leaves the system's reason in errno.
  const int write_error = errno;
  std::string reason;
  if (!written) reason = write_error != 0 ? std::strerror(write_error) : image.message;
  png_image_free(&image);
  if (written && std::fflush(file) != 0) reason = std::strerror(errno);
  if (reason.empty() && fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) {
    reason = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  return reason;
}

// A device, a pipe or a socket: written where it is, and never removed.
std::string WriteInPlace(const std::string& path, const console::Screen& screen) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  return WritePng(file, screen);
}

// A regular file, or none yet: the image goes to a new file beside it, which takes its name only
// once it is whole, so that a failure leaves what was there as it was.
std::string ReplaceFile(const fs::path& target, const struct stat* existing,
                        const console::Screen& screen) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    return std::string("cannot make a file beside it in '") + folder.string() +
           "': " + std::strerror(errno);
  }
  // The new file gets the old one's permissions, or those a new file gets.
  mode_t mode = 0;
  if (existing != nullptr) {
    mode = existing->st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string reason;
  if (fchmod(fd, mode) != 0) reason = std::strerror(errno);
  std::FILE* file = reason.empty() ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    if (reason.empty()) reason = std::strerror(errno);
    close(fd);
  } else {
    reason = WritePng(file, screen);
  }
  if (reason.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) unlink(temporary.c_str());  // ours alone
  return reason;
}

}  // namespace

std::string WriteScreenPng(const std::string& path, const console::Screen& screen) {
  std::string reason;
  struct stat found {};
  if (stat(path.c_str(), &found) == 0) {
    if (!S_ISREG(found.st_mode)) {
      reason = WriteInPlace(path, screen);
    } else {
      // Replaced under the name its links end at, when that name is still this file (a name
      // under /proc may lead nowhere).
      const fs::path target = FollowLinks(path);
      struct stat at_target {};
      const bool same = stat(target.c_str(), &at_target) == 0 && at_target.st_dev == found.st_dev &&
                        at_target.st_ino == found.st_ino;
      reason = same ? ReplaceFile(target, &found, screen) : WriteInPlace(path, screen);
    }
  } else if (errno == ENOENT) {
    reason = ReplaceFile(FollowLinks(path), nullptr, screen);
  } else {
    reason = std::strerror(errno);
  }
  if (reason.empty()) return {};
  return "cannot write '" + path + "': " + reason;
}

}  // namespace render
