#include "tools/render/png_file.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace render {

std::string WriteScreenPng(const std::string& path, const console::Screen& screen) {
  std::array<png_byte, console::kPalette.size() * 3> colour_map{};
  for (std::size_t index = 0; index < console::kPalette.size(); ++index) {
    const console::Rgb6 colour = console::kPalette[index];
    colour_map[index * 3 + 0] = console::EightBitLevel(colour.red);
    colour_map[index * 3 + 1] = console::EightBitLevel(colour.green);
    colour_map[index * 3 + 2] = console::EightBitLevel(colour.blue);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot write '" + path + "': " + std::strerror(errno);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = console::kGraphicsWidth;
  image.height = console::kGraphicsHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = console::kPalette.size();
  const bool written = png_image_write_to_stdio(&image, file, 0, screen.pixels.data(),
                                                console::kGraphicsWidth, colour_map.data()) != 0;
  std::string reason = written ? "" : image.message;
  png_image_free(&image);
  if (std::fclose(file) != 0 && written) reason = std::strerror(errno);
  if (!written || !reason.empty()) {
    std::remove(path.c_str());  // a partial image is worse than none
    return "cannot write '" + path + "': " + reason;
  }
  return {};
}

}  // namespace render
