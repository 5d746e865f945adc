// Writes the program's icon for the theme: `make_icon SIZE FILE.png` as a PNG of SIZE x SIZE
// pixels with transparency, `make_icon svg FILE.svg` as SVG.
#include <png.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "hosts/picture/icon.h"

namespace {

bool WritePng(const char* path, int size) {
  const auto pixels = hosts::picture::DrawIcon(size);
  png_image writer{};
  writer.version = PNG_IMAGE_VERSION;
  writer.width = static_cast<png_uint_32>(size);
  writer.height = static_cast<png_uint_32>(size);
  // 0xAARRGGBB words lie in memory as B, G, R, A on the little-endian machines this builds for.
  writer.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&writer, path, 0, pixels.data(), 0, nullptr) != 0;
}

bool WriteSvg(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const std::string svg = hosts::picture::IconSvg();
  const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc == 3 ? argv[1] : "";
  int size = 0;
  const auto parsed = std::from_chars(kind.data(), kind.data() + kind.size(), size);
  const bool png = parsed.ec == std::errc() && parsed.ptr == kind.data() + kind.size() &&
                   size >= 1 && size <= 1024;
  if (argc != 3 || (!png && kind != "svg")) {
    std::fputs("Usage: make_icon SIZE ICON.png | make_icon svg ICON.svg\n", stderr);
    return 2;
  }
  if (!(png ? WritePng(argv[2], size) : WriteSvg(argv[2]))) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
