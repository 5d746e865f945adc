#include "hosts/picture/frame.h"

#include <algorithm>

#include "hosts/picture/font_glyphs.h"

namespace hosts::picture {

namespace {

// The cursor is an underline across the whole cell on its two rows above the bottom one, as the
// VGA draws it in text mode.
constexpr int kCursorFirstRow = 13;
constexpr int kCursorLastRow = 14;

// A cell of `cell_width` (8, or 9 on the text screen) at `origin`.
void DrawCell(console::TextCell cell, int cell_width, std::uint32_t* origin, int pitch,
              bool with_cursor, const Palette& palette) {
  const std::uint32_t foreground = palette[cell.attribute & 0x0F];
  const std::uint32_t background = palette[(cell.attribute >> 4) & 0x07];
  const auto& glyph = kGlyphs[cell.character];
  const bool extends = ExtendsIntoNinthColumn(cell.character);
  for (int row = 0; row < kCellHeight; ++row) {
    const bool cursor_row = with_cursor && row >= kCursorFirstRow && row <= kCursorLastRow;
    // The first column in bit 8, the eighth in bit 1 and the ninth in bit 0.
    unsigned bits = cursor_row ? 0x1FFu : unsigned{glyph[row]} << 1;
    if (extends) bits |= (bits >> 1) & 1u;
    std::uint32_t* pixel = origin + row * pitch;
    for (int column = 0; column < cell_width; ++column) {
      pixel[column] = (bits & (0x100u >> column)) ? foreground : background;
    }
  }
}

}  // namespace

void ComposeTextScreen(const console::Screen& screen, std::uint32_t* pixels, int pitch,
                       const Palette& palette) {
  const int cursor = screen.cursor_visible ? (screen.cursor_row - 1) * console::kTextColumns +
                                                 screen.cursor_column - 1
                                           : -1;
  for (int row = 0; row < console::kTextRows; ++row) {
    for (int column = 0; column < console::kTextColumns; ++column) {
      const int index = row * console::kTextColumns + column;
      DrawCell(screen.text[index], kTextCellWidth,
               pixels + row * kCellHeight * pitch + column * kTextCellWidth, pitch, index == cursor,
               palette);
    }
  }
}

bool HasGraphicsText(const console::Screen& screen) {
  return std::any_of(screen.graphics_text.begin(), screen.graphics_text.end(),
                     [](console::TextCell cell) {
                       return cell.character != console::kNoText.character ||
                              cell.attribute != console::kNoText.attribute;
                     });
}

void ComposeGraphicsScreen(const console::Screen& screen, std::uint32_t* pixels, int pitch,
                           const Palette& palette) {
  const std::uint8_t* index = screen.pixels.data();
  for (int y = 0; y < console::kGraphicsHeight; ++y) {
    std::uint32_t* row = pixels + y * pitch;
    for (int x = 0; x < console::kGraphicsWidth; ++x) row[x] = palette[index[x] & 0x0F];
    index += console::kGraphicsWidth;
  }
  for (int row = 0; row < console::kGraphicsTextRows; ++row) {
    for (int column = 0; column < console::kTextColumns; ++column) {
      const console::TextCell cell = screen.graphics_text[row * console::kTextColumns + column];
      if (cell.character == console::kNoText.character &&
          cell.attribute == console::kNoText.attribute) {
        continue;
      }
      DrawCell(cell, kGraphicsCellWidth,
               pixels + row * kCellHeight * pitch + column * kGraphicsCellWidth, pitch, false,
               palette);
    }
  }
}

IndexedPicture ComposeIndexed(const console::Screen& screen) {
  const bool text = screen.mode == console::ScreenMode::kText;
  IndexedPicture picture;
  picture.width = text ? kTextWidth : console::kGraphicsWidth;
  picture.height = text ? kTextHeight : console::kGraphicsHeight;
  // The graphics screen with no text on it, as it is while figures are drawn: its pixels alone.
  if (!text && std::all_of(screen.graphics_text.begin(), screen.graphics_text.end(),
                           [](const console::TextCell& cell) {
                             return cell.character == console::kNoText.character &&
                                    cell.attribute == console::kNoText.attribute;
                           })) {
    picture.pixels.resize(screen.pixels.size());
    std::transform(screen.pixels.begin(), screen.pixels.end(), picture.pixels.begin(),
                   [](std::uint8_t index) { return static_cast<std::uint8_t>(index & 0x0F); });
    return picture;
  }
  std::vector<std::uint32_t> wide(static_cast<std::size_t>(picture.width) * picture.height);
  if (text) {
    ComposeTextScreen(screen, wide.data(), picture.width, kPaletteIndexes);
  } else {
    ComposeGraphicsScreen(screen, wide.data(), picture.width, kPaletteIndexes);
  }
  picture.pixels.assign(wide.begin(), wide.end());
  return picture;
}

}  // namespace hosts::picture
