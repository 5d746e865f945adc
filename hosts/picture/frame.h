// The console's screens as 32-bit pixels: 0xAARRGGBB for a texture, or with the bytes in a
// canvas's order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace hosts::picture {

// Glyphs are 8 x 16. The text screen gives each a cell of 9 x 16, as the VGA's text mode does,
// and so fills 720 x 400 pixels; the graphics screen's text grid has cells of 8 x 16.
inline constexpr int kGlyphWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextCellWidth = 9;
inline constexpr int kGraphicsCellWidth = kGlyphWidth;
inline constexpr int kTextWidth = console::kTextColumns * kTextCellWidth;
inline constexpr int kTextHeight = console::kTextRows * kCellHeight;

// In a text cell's ninth column, the line-drawing characters C0h to DFh repeat their eighth, so
// that their lines join the next cell's; every other character leaves it blank.
constexpr bool ExtendsIntoNinthColumn(std::uint8_t character) {
  return character >= 0xC0 && character <= 0xDF;
}

constexpr std::uint32_t Argb(console::Rgb6 colour) {
  return 0xFF000000u | std::uint32_t{console::EightBitLevel(colour.red)} << 16 |
         std::uint32_t{console::EightBitLevel(colour.green)} << 8 |
         console::EightBitLevel(colour.blue);
}

// The bytes red, green, blue, alpha in memory order, as a canvas's image data holds them (the
// word 0xAABBGGRR on a little-endian machine, as every WebAssembly machine is).
constexpr std::uint32_t RgbaBytes(console::Rgb6 colour) {
  return 0xFF000000u | std::uint32_t{console::EightBitLevel(colour.blue)} << 16 |
         std::uint32_t{console::EightBitLevel(colour.green)} << 8 |
         console::EightBitLevel(colour.red);
}

using Palette = std::array<std::uint32_t, 16>;

template <std::uint32_t (*kPixel)(console::Rgb6)>
constexpr Palette PaletteOf() {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = kPixel(console::kPalette[i]);
  return palette;
}

inline constexpr Palette kPaletteArgb = PaletteOf<Argb>();
inline constexpr Palette kPaletteRgbaBytes = PaletteOf<RgbaBytes>();

// Each pixel its colour index itself, for a picture kept in the palette's own colours.
inline constexpr Palette kPaletteIndexes = [] {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint32_t>(i);
  return palette;
}();

// The text screen, 720 x 400, into `pixels` rows `pitch` pixels apart.
void ComposeTextScreen(const console::Screen& screen, std::uint32_t* pixels, int pitch,
                       const Palette& palette = kPaletteArgb);

// Whether text was printed on the graphics screen (a message at an ending), to be drawn over
// the pixels.
bool HasGraphicsText(const console::Screen& screen);

// The graphics screen, 640 x 480, with the text printed on it drawn over the pixels.
void ComposeGraphicsScreen(const console::Screen& screen, std::uint32_t* pixels, int pitch,
                           const Palette& palette = kPaletteArgb);

// The screen as it is shown, each pixel its colour index: the text screen's 720 x 400 or the
// graphics screen's 640 x 480 with its text over it.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row from the top left
};
IndexedPicture ComposeIndexed(const console::Screen& screen);

}  // namespace hosts::picture
