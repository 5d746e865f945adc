// The screens: an 80 x 25 text screen and a 640 x 480, 16-colour graphics screen, held as memory;
// the modes, the text and printing. The figures are drawn by console/drawing.h.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 480;
// Messages on the graphics screen use a text grid of 8 x 16 cells.
inline constexpr int kGraphicsTextRows = 30;

// Light grey on black: the only attribute this console writes.
inline constexpr std::uint8_t kTextAttribute = 0x07;
inline constexpr std::uint8_t kWhite = 15;

// The graphics palette, 6-bit levels per channel.
struct Rgb6 {
  std::uint8_t red, green, blue;
};
inline constexpr std::array<Rgb6, 16> kPalette = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// A 6-bit level as an 8-bit one, v * 255 / 63 rounded: 0, 85, 170, 255 for the levels in use.
constexpr std::uint8_t EightBitLevel(std::uint8_t level) {
  return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

enum class ScreenMode : std::uint8_t { kText, kGraphics };

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = kTextAttribute;
};
// A graphics text cell that nothing was printed in: the pixels show through.
inline constexpr TextCell kNoText = {0, 0};

struct Screen {
  ScreenMode mode = ScreenMode::kText;
  std::array<TextCell, kTextColumns * kTextRows> text{};
  // Pixel colour indexes, row by row from the top left.
  std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight> pixels{};
  // Text printed on the graphics screen (messages at an ending), over the pixels.
  std::array<TextCell, kTextColumns * kGraphicsTextRows> graphics_text{};
  // Rows and columns from 1, on the text grid of the current mode.
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = true;

  int TextRowsInMode() const { return mode == ScreenMode::kText ? kTextRows : kGraphicsTextRows; }
  const TextCell* TextGrid() const {
    return mode == ScreenMode::kText ? text.data() : graphics_text.data();
  }
};

void ClearScreen();
void SetCursor(int row, int column);
void PrintLine(std::string_view text);
void EnterGraphicsScreen();

// The screens as drawn so far. The drawing may hold a line back until the screen is next asked
// for (a rectangle's first upright side, to go down the rows with its second), so the screen is
// asked for afresh each time it is looked at; a host is given it fresh with each Show.
const Screen& CurrentScreen();

}  // namespace console
