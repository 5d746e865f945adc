#include "hosts/common/picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "hosts/common/clock_reading.h"

namespace hosts {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "quibel-tanvor";
// Names tried in one second before giving up: -2 to -kMostNames.
constexpr int kMostNames = 100;

fs::path HomeFolder(const Environment& environment) {
  const char* home = environment("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* user = getpwuid(getuid());
  if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') return user->pw_dir;
  return "/";
}

// XDG_PICTURES_DIR's line of user-dirs.dirs: "$HOME/Pictures" or an absolute path, quoted.
std::optional<fs::path> UserDirsPictures(const fs::path& file, const fs::path& home) {
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  constexpr std::string_view kHome = "$HOME";
  std::optional<fs::path> found;
  while (std::getline(in, line)) {
    if (!line.starts_with(kKey) || !line.ends_with('"') || line.size() <= kKey.size()) continue;
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value.find('"') != std::string::npos) continue;
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      found = home.string() + value.substr(kHome.size());
    } else if (value.starts_with('/')) {
      found = value;
    }
  }
  return found;
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::string FileName(std::time_t when, int attempt) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  std::string name = std::string(kProgram) + "-" + stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".png";
}

// libpng reports its own troubles here and then jumps back to WritePng.
void PngFailed(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  *reason = message;
  png_longjmp(png, 1);
}
void PngWarned(png_structp, png_const_charp) {}

// The palette as PNG colours, 16 entries, and each pixel four bits.
std::string WritePng(std::FILE* file, const picture::IndexedPicture& picture,
                     const console::PictureFacts& facts) {
  std::string reason;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, PngFailed, PngWarned);
  if (png == nullptr) return "out of memory";
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> colours;
  for (const console::Rgb6 colour : console::kPalette) {
    colours.push_back({console::EightBitLevel(colour.red), console::EightBitLevel(colour.green),
                       console::EightBitLevel(colour.blue)});
  }
  // The texts' values stay alive until the file is written: libpng keeps only pointers to them.
  const std::string software(kProgram);
  const std::string figures = std::to_string(facts.figures);
  const std::string clock = facts.clock_read ? FormatClockReading(facts.clock) : "";
  std::vector<png_text> texts;
  const auto add_text = [&texts](const char* key, const std::string& value) {
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(key);
    text.text = const_cast<char*>(value.c_str());
    text.text_length = value.size();
    texts.push_back(text);
  };
  add_text("Software", software);
  add_text("Figures", figures);
  if (facts.clock_read) add_text("Clock", clock);
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < picture.height; ++y) {
      png_write_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
    }
    png_write_end(png, info);
  } else if (reason.empty()) {
    reason = "out of memory";
  }
  png_destroy_write_struct(&png, &info);
  return reason;
}

}  // namespace

fs::path PicturesFolder(const Environment& environment) {
  const fs::path home = HomeFolder(environment);
  const char* config = environment("XDG_CONFIG_HOME");
  const fs::path config_folder =
      (config != nullptr && config[0] == '/') ? fs::path(config) : home / ".config";
  if (const auto named = UserDirsPictures(config_folder / "user-dirs.dirs", home)) {
    if (IsFolder(*named)) return *named;
  }
  if (IsFolder(home / "Pictures")) return home / "Pictures";
  return home;
}

SavedPicture SavePicture(const fs::path& folder, const picture::IndexedPicture& picture,
                         const console::PictureFacts& facts, std::time_t when) {
  SavedPicture saved;
  int fd = -1;
  fs::path path;
  for (int attempt = 1; attempt <= kMostNames && fd < 0; ++attempt) {
    path = folder / FileName(when, attempt);
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    saved.error = std::strerror(errno);
    return saved;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    saved.error = std::strerror(errno);
    close(fd);
  } else {
    errno = 0;
    saved.error = WritePng(file, picture, facts);
    if (!saved.error.empty() && errno != 0) saved.error = std::strerror(errno);
    if (saved.error.empty() && std::fflush(file) != 0) saved.error = std::strerror(errno);
    if (std::fclose(file) != 0 && saved.error.empty()) saved.error = std::strerror(errno);
  }
  if (!saved.error.empty()) {
    unlink(path.c_str());  // ours, made above
    return saved;
  }
  saved.path = path.string();
  return saved;
}

}  // namespace hosts
