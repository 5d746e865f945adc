// Reads back an indexed PNG as the program keeps its pictures: the colour indexes, the palette's
// size and the text chunks.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct IndexedPng {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, palette_entries = 0;
  std::vector<std::uint8_t> indexes;
  std::map<std::string, std::string> texts;
};

// Empty (width 0) when the file is not such a PNG.
inline IndexedPng ReadIndexedPng(const std::string& path) {
  IndexedPng back;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return back;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    back.bit_depth = png_get_bit_depth(png, info);
    back.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    png_get_PLTE(png, info, &palette, &back.palette_entries);
    png_set_packing(png);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    back.indexes.resize(static_cast<std::size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, back.indexes.data() + y * width, nullptr);
    }
    png_read_end(png, info);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) back.texts[texts[i].key] = texts[i].text;
    back.width = width;
    back.height = height;
  } else {
    back = {};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return back;
}

}  // namespace testing_support
