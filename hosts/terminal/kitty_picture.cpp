#include "hosts/terminal/kitty_picture.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace hosts {

namespace {

struct Rgb8 {
  std::array<std::array<std::uint8_t, 3>, 16> colours;
};

constexpr Rgb8 kRgb = [] {
  Rgb8 rgb{};
  for (std::size_t i = 0; i < console::kPalette.size(); ++i) {
    const console::Rgb6 colour = console::kPalette[i];
    rgb.colours[i] = {console::EightBitLevel(colour.red), console::EightBitLevel(colour.green),
                      console::EightBitLevel(colour.blue)};
  }
  return rgb;
}();

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t word = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16 |
                               std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8 |
                               static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[word >> 18 & 63];
    out += kDigits[word >> 12 & 63];
    out += kDigits[word >> 6 & 63];
    out += kDigits[word & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const std::uint32_t word =
        std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16 |
        (two ? std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8 : 0);
    out += kDigits[word >> 18 & 63];
    out += kDigits[word >> 12 & 63];
    out += two ? kDigits[word >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string EncodeKitty(const picture::IndexedPicture& picture, int image_id) {
  std::vector<std::uint8_t> rgb(picture.pixels.size() * 3);
  std::uint8_t* to = rgb.data();
  for (const std::uint8_t index : picture.pixels) {
    const auto& colour = kRgb.colours[index & 15];
    to[0] = colour[0];
    to[1] = colour[1];
    to[2] = colour[2];
    to += 3;
  }
  uLongf packed_length = compressBound(static_cast<uLong>(rgb.size()));
  std::string packed(packed_length, '\0');
  // The fastest level: a frame is sent many times a second and its runs are long anyway.
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_length, rgb.data(),
            static_cast<uLong>(rgb.size()), 1);
  packed.resize(packed_length);
  const std::string text = Base64(packed);

  // q=2: the terminal answers nothing; C=1: the cursor stays where it is.
  std::string out = "\x1b_Ga=T,f=24,o=z,q=2,C=1,i=" + std::to_string(image_id) +
                    ",s=" + std::to_string(picture.width) + ",v=" + std::to_string(picture.height);
  for (std::size_t at = 0; at < text.size() || at == 0; at += kKittyChunk) {
    const bool last = at + kKittyChunk >= text.size();
    if (at > 0) out += "\x1b_G";
    out += last ? (at > 0 ? "m=0;" : ",m=0;") : (at > 0 ? "m=1;" : ",m=1;");
    out.append(text, at, kKittyChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string DeleteKittyImage(int image_id) {
  return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(image_id) + "\x1b\\";
}

}  // namespace hosts
