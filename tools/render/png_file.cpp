#include "tools/render/png_file.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/render/output_file.h"

namespace render {

namespace {

// Writes the PNG to `file`; empty or why not.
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
  return reason;
}

}  // namespace

std::string WriteScreenPng(const std::string& path, const console::Screen& screen) {
  return WriteOutputFile(path, [&screen](std::FILE* file) { return WritePng(file, screen); });
}

}  // namespace render
