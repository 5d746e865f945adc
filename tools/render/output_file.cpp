#include "tools/render/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Fills `file` and closes it; empty or why not.
std::string Fill(std::FILE* file, const FileContents& contents) {
  std::string reason = contents(file);
  if (reason.empty() && std::fflush(file) != 0) reason = std::strerror(errno);
  if (reason.empty() && fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) {
    reason = std::strerror(errno);
  }
  if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  return reason;
}

// A device, a pipe or a socket: written where it is, and never removed.
std::string WriteInPlace(const std::string& path, const FileContents& contents) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  return Fill(file, contents);
}

// A regular file, or none yet: the contents go to a new file beside it, which takes its name
// only once it is whole, so that a failure leaves what was there as it was.
std::string ReplaceFile(const fs::path& target, const struct stat* existing,
                        const FileContents& contents) {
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
    reason = Fill(file, contents);
  }
  if (reason.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) {
    reason = std::strerror(errno);
  }
  if (!reason.empty()) unlink(temporary.c_str());  // ours alone
  return reason;
}

}  // namespace

std::string WriteOutputFile(const std::string& path, const FileContents& contents) {
  std::string reason;
  struct stat found {};
  if (stat(path.c_str(), &found) == 0) {
    if (!S_ISREG(found.st_mode)) {
      reason = WriteInPlace(path, contents);
    } else {
      // Replaced under the name its links end at, when that name is still this file (a name
      // under /proc may lead nowhere).
      const fs::path target = FollowLinks(path);
      struct stat at_target {};
      const bool same = stat(target.c_str(), &at_target) == 0 && at_target.st_dev == found.st_dev &&
                        at_target.st_ino == found.st_ino;
      reason = same ? ReplaceFile(target, &found, contents) : WriteInPlace(path, contents);
    }
  } else if (errno == ENOENT) {
    reason = ReplaceFile(FollowLinks(path), nullptr, contents);
  } else {
    reason = std::strerror(errno);
  }
  if (reason.empty()) return {};
  return "cannot write '" + path + "': " + reason;
}

}  // namespace render
