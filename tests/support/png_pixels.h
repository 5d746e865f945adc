// Reading a PNG file's pixels in tests; link PNG::PNG.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

// The pixels of the PNG file at `path` as 0xAARRGGBB words, rows top to bottom, alpha not
// premultiplied, with its size in `width` and `height`; empty when it cannot be read.
inline std::vector<std::uint32_t> ReadPngPixels(const std::filesystem::path& path, int& width,
                                                int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // 0xAARRGGBB words lie in memory as B, G, R, A on the little-endian machines the tests run on.
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

}  // namespace testing_support
