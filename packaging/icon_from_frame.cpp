// Makes the program's icon from a frame of the render tool: the centred square of the frame,
// scaled down by averaging in linear light. One-pixel outlines would fade to a dim haze when
// averaged over many pixels, so the average is brightened by the part of a block a line covers.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kChannels = 3;
constexpr double kGamma = 2.2;
// Brightening per source pixel of block side: a line across a block of side s covers 1/s of it.
constexpr double kGainPerScale = 0.4;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

bool ReadPng(const char* path, Image& image) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path)) return false;
  reader.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  image.rgb.resize(PNG_IMAGE_SIZE(reader));
  return png_image_finish_read(&reader, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

bool WritePng(const char* path, const Image& image) {
  png_image writer{};
  writer.version = PNG_IMAGE_VERSION;
  writer.width = static_cast<png_uint_32>(image.width);
  writer.height = static_cast<png_uint_32>(image.height);
  writer.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&writer, path, 0, image.rgb.data(), 0, nullptr) != 0;
}

Image ScaledSquare(const Image& frame, int size) {
  const int side = std::min(frame.width, frame.height);
  const int left = (frame.width - side) / 2;
  const int top = (frame.height - side) / 2;
  const double scale = static_cast<double>(side) / size;
  const double gain = std::max(1.0, kGainPerScale * scale);
  std::vector<double> linear(256);
  for (int level = 0; level < 256; ++level) linear[level] = std::pow(level / 255.0, kGamma);

  Image icon{size, size, std::vector<unsigned char>(static_cast<std::size_t>(size) * size * 3)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The block of the frame this icon pixel covers, its edge pixels counted in part.
      const double x0 = x * scale, x1 = (x + 1) * scale, y0 = y * scale, y1 = (y + 1) * scale;
      double sum[kChannels] = {};
      for (int sy = static_cast<int>(y0); sy < static_cast<int>(std::ceil(y1)); ++sy) {
        const double weight_y = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = static_cast<int>(x0); sx < static_cast<int>(std::ceil(x1)); ++sx) {
          const double weight =
              weight_y * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          const unsigned char* pixel =
              &frame.rgb[(static_cast<std::size_t>(top + sy) * frame.width + left + sx) * 3];
          for (int c = 0; c < kChannels; ++c) sum[c] += weight * linear[pixel[c]];
        }
      }
      for (int c = 0; c < kChannels; ++c) {
        const double level = std::min(1.0, gain * sum[c] / (scale * scale));
        icon.rgb[(static_cast<std::size_t>(y) * size + x) * 3 + c] =
            static_cast<unsigned char>(std::lround(std::pow(level, 1 / kGamma) * 255));
      }
    }
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  const std::string_view size_text = argc == 4 ? argv[3] : "";
  const auto parsed = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (argc != 4 || parsed.ec != std::errc() || parsed.ptr != size_text.data() + size_text.size() ||
      size < 1) {
    std::fputs("Usage: icon_from_frame FRAME.png ICON.png SIZE\n", stderr);
    return 2;
  }
  Image frame;
  if (!ReadPng(argv[1], frame) || size > std::min(frame.width, frame.height)) {
    std::fprintf(stderr, "icon_from_frame: cannot read a frame of at least %dx%d from %s\n", size,
                 size, argv[1]);
    return 1;
  }
  if (!WritePng(argv[2], ScaledSquare(frame, size))) {
    std::fprintf(stderr, "icon_from_frame: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
