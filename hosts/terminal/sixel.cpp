#include "hosts/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace hosts {

namespace {

constexpr int kColours = static_cast<int>(console::kPalette.size());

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

// Writes into a buffer kept large enough ahead: a band writes at most a few characters a column
// for each colour.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out), at_(out.size()) {}
  void Reserve(std::size_t more) {
    if (out_.size() - at_ < more) out_.resize(std::max(out_.size() * 2, at_ + more));
  }
  void Char(char c) { out_[at_++] = c; }
  void Number(int value) {
    at_ = static_cast<std::size_t>(
        std::to_chars(out_.data() + at_, out_.data() + out_.size(), value).ptr - out_.data());
  }
  void Run(char sixel, int count) {
    if (count > 3) {
      Char('!');
      Number(count);
      Char(sixel);
    } else {
      for (int i = 0; i < count; ++i) Char(sixel);
    }
  }
  void End() { out_.resize(at_); }

 private:
  std::string& out_;
  std::size_t at_ = 0;
};

}  // namespace

std::string EncodeSixel(const ScaledFrame& frame, int first_row, int end_row) {
  const int width = frame.now.width;
  const int scale = frame.scale;
  std::string out = "\x1bP9;1;0q\"1;1;" + std::to_string(frame.Width()) + ';' +
                    std::to_string(end_row - first_row) + PaletteRegisters();
  Writer writer(out);
  // For each colour, its six bits in each of the picture's columns of the band, and the columns
  // it was found in.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kColours) * width, 0);
  std::array<int, kColours> left{};
  std::array<int, kColours> right{};
  for (int band = first_row; band < end_row; band += kSixelBand) {
    left.fill(width);
    right.fill(0);
    const int band_end = std::min(band + kSixelBand, end_row);
    // Each of the picture's rows in the band once, with the band's bits it covers.
    for (int y = band; y < band_end;) {
      const int row = y / scale;
      const int next = std::min((row + 1) * scale, band_end);
      const auto mask =
          static_cast<std::uint8_t>(((1 << (next - band)) - 1) & ~((1 << (y - band)) - 1));
      const std::uint8_t* now = frame.Row(row);
      const std::uint8_t* before = frame.before != nullptr ? frame.RowBefore(row) : nullptr;
      for (int x = 0; x < width; ++x) {
        if (before != nullptr && before[x] == now[x]) continue;
        const int colour = now[x] & (kColours - 1);
        bits[static_cast<std::size_t>(colour) * width + x] |= mask;
        left[colour] = std::min(left[colour], x);
        right[colour] = std::max(right[colour], x + 1);
      }
      y = next;
    }
    bool first = true;
    for (int colour = 0; colour < kColours; ++colour) {
      if (left[colour] >= right[colour]) continue;
      // A run at most eight characters, one for each column at worst, and the colour's name.
      writer.Reserve(static_cast<std::size_t>(right[colour] - left[colour] + 1) * 8 + 16);
      if (!first) writer.Char('$');  // back to the band's first column for the next colour
      first = false;
      writer.Char('#');
      writer.Number(colour);
      std::uint8_t* column = bits.data() + static_cast<std::size_t>(colour) * width;
      writer.Run('?', left[colour] * scale);
      for (int x = left[colour]; x < right[colour];) {
        const int run = 1 + SameBytes(column + x + 1, column + x, right[colour] - x - 1);
        writer.Run(static_cast<char>('?' + column[x]), run * scale);
        x += run;
      }
      std::fill(column + left[colour], column + right[colour], 0);
    }
    writer.Reserve(4);
    if (band + kSixelBand < end_row) writer.Char('-');
  }
  writer.Reserve(2);
  writer.Char('\x1b');
  writer.Char('\\');
  writer.End();
  return out;
}

}  // namespace hosts
