#include "hosts/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace hosts {

namespace {

// A 6-bit level as sixel's percentage, rounded.
int Percent(std::uint8_t level) { return (level * 100 + 31) / 63; }

// The registers, made once: "#0;2;0;0;0#1;2;0;0;67..."
const std::string& PaletteRegisters() {
  static const std::string registers = [] {
    std::string text;
    for (std::size_t i = 0; i < console::kPalette.size(); ++i) {
      const console::Rgb6 colour = console::kPalette[i];
      text += '#' + std::to_string(i) + ";2;" + std::to_string(Percent(colour.red)) + ';' +
              std::to_string(Percent(colour.green)) + ';' + std::to_string(Percent(colour.blue));
    }
    return text;
  }();
  return registers;
}

void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::string EncodeSixel(const picture::IndexedPicture& picture, int first_row, int end_row) {
  const int width = picture.width;
  const int height = end_row - first_row;
  std::string out = "\x1bP9;1;0q\"1;1;" + std::to_string(width) + ';' + std::to_string(height);
  out += PaletteRegisters();
  constexpr int kColours = static_cast<int>(console::kPalette.size());
  // For each colour, its six bits in each column of the band.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kColours) * width);
  for (int band = first_row; band < end_row; band += kSixelBand) {
    std::fill(bits.begin(), bits.end(), 0);
    std::array<bool, kColours> present{};
    const int rows = std::min(kSixelBand, end_row - band);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(band + r) * width;
      for (int x = 0; x < width; ++x) {
        const int colour = row[x] & (kColours - 1);
        bits[static_cast<std::size_t>(colour) * width + x] |= static_cast<std::uint8_t>(1 << r);
        present[static_cast<std::size_t>(colour)] = true;
      }
    }
    bool first = true;
    for (int colour = 0; colour < kColours; ++colour) {
      if (!present[static_cast<std::size_t>(colour)]) continue;
      if (!first) out += '$';  // back to the band's first column for the next colour
      first = false;
      out += '#';
      out += std::to_string(colour);
      const std::uint8_t* column = bits.data() + static_cast<std::size_t>(colour) * width;
      // Columns without this colour at the end of the band need not be sent.
      int end = width;
      while (end > 0 && column[end - 1] == 0) --end;
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && column[x + run] == column[x]) ++run;
        AppendRun(out, static_cast<char>('?' + column[x]), run);
        x += run;
      }
    }
    if (band + kSixelBand < end_row) out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace hosts
