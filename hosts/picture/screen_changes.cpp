/*
 * Works out which rectangles of the console's picture differ from the screen last taken, and
 * paints such rectangles in palette colours. Take compares against a private copy of that screen:
 * a text screen as a whole, a graphics screen without printed text in tiles through
 * FindChangedTiles, which brings the copy up to date as it goes. The caller then hands each
 * rectangle to ComposePart with the same screen, before the next Take.
 */
#include "hosts/picture/screen_changes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace hosts::picture {

namespace {

using console::kGraphicsHeight;
using console::kGraphicsWidth;

constexpr int kTilesAcross = kGraphicsWidth / kChangeTile;
constexpr int kTilesDown = kGraphicsHeight / kChangeTile;
static_assert(kGraphicsWidth % kChangeTile == 0 && kGraphicsHeight % kChangeTile == 0);
static_assert(kChangeTile == sizeof(std::uint64_t), "a tile's row is compared as one word");

template <std::size_t kCells>
bool SameCells(const std::array<console::TextCell, kCells>& a,
               const std::array<console::TextCell, kCells>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](console::TextCell x, console::TextCell y) {
    return x.character == y.character && x.attribute == y.attribute;
  });
}

// The cursor counts too: moving or hiding it alone makes the text screen differ.
bool SameText(const console::Screen& a, const console::Screen& b) {
  return SameCells(a.text, b.text) && a.cursor_row == b.cursor_row &&
         a.cursor_column == b.cursor_column && a.cursor_visible == b.cursor_visible;
}

}  // namespace

int SourceWidth(console::ScreenMode mode) {
  return mode == console::ScreenMode::kGraphics ? kGraphicsWidth : kTextWidth;
}

int SourceHeight(console::ScreenMode mode) {
  return mode == console::ScreenMode::kGraphics ? kGraphicsHeight : kTextHeight;
}

ScreenChanges::ScreenChanges()
    : shown_(std::make_unique<console::Screen>()),
      changed_rows_(static_cast<std::size_t>(kTilesAcross) * kTilesDown),
      changed_columns_(static_cast<std::size_t>(kTilesAcross) * kTilesDown) {}

// The returned list is the member parts_, cleared and refilled here, so a caller must be done with
// it before calling again. An empty list means nothing needs redoing.
const std::vector<Rect>& ScreenChanges::Take(const console::Screen& screen) {
  parts_.clear();
  const bool graphics = screen.mode == console::ScreenMode::kGraphics;
  const Rect whole{0, 0, SourceWidth(screen.mode), SourceHeight(screen.mode)};
  if (!whole_ && screen.mode == shown_->mode) {
    if (!graphics) {
      if (!SameText(screen, *shown_)) parts_.push_back(whole);
      if (!parts_.empty()) *shown_ = screen;
      return parts_;
    }
    // Text printed on the graphics screen lies over its pixels: any change redoes it all.
    if (SameCells(screen.graphics_text, shown_->graphics_text) && !HasGraphicsText(screen)) {
      FindChangedTiles(screen);
      return parts_;
    }
    // With unchanged text still on the screen, equal pixels mean nothing to redo; any difference
    // falls through to the whole image.
    if (SameCells(screen.graphics_text, shown_->graphics_text) && screen.pixels == shown_->pixels) {
      return parts_;
    }
  }
  // The first call, Forget, a mode change or a change on a screen with text ends here, and the
  // full copy gives later calls a matching base to compare with.
  whole_ = false;
  *shown_ = screen;
  parts_.push_back(whole);
  return parts_;
}

void ScreenChanges::FindChangedTiles(const console::Screen& screen) {
  // For each tile, which of its rows (bit n: row n) and columns changed.
  std::fill(changed_rows_.begin(), changed_rows_.end(), 0);
  std::fill(changed_columns_.begin(), changed_columns_.end(), 0);
  bool any = false;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    const std::uint8_t* now =
        screen.pixels.data() + static_cast<std::ptrdiff_t>(y) * kGraphicsWidth;
    std::uint8_t* before = shown_->pixels.data() + static_cast<std::ptrdiff_t>(y) * kGraphicsWidth;
    const std::ptrdiff_t tiles = static_cast<std::ptrdiff_t>(y / kChangeTile) * kTilesAcross;
    // Row 13, for instance, lies in tile row 1 and sets bit 5 there, as 13 % 8 is 5.
    const auto row_bit = static_cast<std::uint8_t>(1u << (y % kChangeTile));
    bool row_changed = false;
    for (int tile = 0; tile < kTilesAcross; ++tile) {
      std::uint64_t a = 0, b = 0;
      std::memcpy(&a, now + tile * kChangeTile, sizeof a);
      std::memcpy(&b, before + tile * kChangeTile, sizeof b);
      const std::uint64_t differ = a ^ b;
      if (differ == 0) continue;
      changed_rows_[static_cast<std::size_t>(tiles + tile)] |= row_bit;
      std::uint8_t columns = 0;
      for (int column = 0; column < kChangeTile; ++column) {
        // Byte n of the word is pixel column n on a little-endian machine, which the left and
        // right trimming below relies on.
        if ((differ >> (8 * column) & 0xFFu) != 0)
          columns |= static_cast<std::uint8_t>(1u << column);
      }
      changed_columns_[static_cast<std::size_t>(tiles + tile)] |= columns;
      row_changed = true;
    }
    if (row_changed) {
      // The kept row is overwritten only after all its tiles are compared, so the next Take
      // measures from this screen.
      std::memcpy(before, now, kGraphicsWidth);
      any = true;
    }
  }
  if (!any) return;
  // Runs of changed tiles along each row of tiles, cut down to the pixels that changed in them;
  // a run is carried down while the row of tiles below changes in the same columns from its top.
  std::vector<Rect> open;
  std::vector<Rect> runs;
  std::vector<Rect> still_open;
  for (int row = 0; row < kTilesDown; ++row) {
    const std::size_t base = static_cast<std::size_t>(row) * kTilesAcross;
    runs.clear();
    for (int tile = 0; tile < kTilesAcross;) {
      if (changed_rows_[base + static_cast<std::size_t>(tile)] == 0) {
        ++tile;
        continue;
      }
      const int first = tile;
      std::uint8_t rows = 0;
      while (tile < kTilesAcross && changed_rows_[base + static_cast<std::size_t>(tile)] != 0) {
        rows |= changed_rows_[base + static_cast<std::size_t>(tile)];
        ++tile;
      }
      // Only the outermost tiles trim the sides. With tiles 2 and 3 changed, left bits 0b00110000
      // and right bits 0b00000111 give left 2 * 8 + 4 = 20 and right 3 * 8 + (7 - 5) = 26, so a
      // width of 7. A changed tile has a bit set in both masks, so the zero counts stay below 8.
      const unsigned left_columns = changed_columns_[base + static_cast<std::size_t>(first)];
      const unsigned right_columns = changed_columns_[base + static_cast<std::size_t>(tile - 1)];
      const int left = first * kChangeTile + std::countr_zero(left_columns);
      const int right =
          (tile - 1) * kChangeTile +
          (kChangeTile - 1 - std::countl_zero(static_cast<std::uint8_t>(right_columns)));
      const int top = row * kChangeTile + std::countr_zero(static_cast<unsigned>(rows));
      const int bottom = row * kChangeTile + (kChangeTile - 1 - std::countl_zero(rows));
      runs.push_back({left, top, right - left + 1, bottom - top + 1});
    }
    still_open.clear();
    for (Rect& run : runs) {
      // Only an open rectangle with the same left edge and width that ends right where this run
      // starts may grow. One at y 6 of height 2 and a run at y 8 of height 5 become y 6, height 7.
      const auto above = std::find_if(open.begin(), open.end(), [&](const Rect& rect) {
        return rect.x == run.x && rect.width == run.width && rect.y + rect.height == run.y;
      });
      if (above != open.end()) {
        run.height += run.y - above->y;
        run.y = above->y;
        open.erase(above);
      }
      still_open.push_back(run);
    }
    // What remains in open was not carried on by this row of tiles, so it is finished; continued
    // ones were erased above and live on in still_open.
    parts_.insert(parts_.end(), open.begin(), open.end());
    std::swap(open, still_open);
  }
  parts_.insert(parts_.end(), open.begin(), open.end());
}

// `part` must lie inside the source image, as no bounds are checked; `pitch` counts pixels, not
// bytes.
void ComposePart(const console::Screen& screen, const Rect& part, std::uint32_t* pixels, int pitch,
                 const Palette& palette) {
  const bool graphics = screen.mode == console::ScreenMode::kGraphics;
  const bool whole = part.x == 0 && part.y == 0 && part.width == SourceWidth(screen.mode) &&
                     part.height == SourceHeight(screen.mode);
  // Take gives a text screen only as a whole, so the part's bounds are not consulted here.
  if (!graphics) {
    ComposeTextScreen(screen, pixels, pitch, palette);
    return;
  }
  if (whole) {
    ComposeGraphicsScreen(screen, pixels, pitch, palette);
    return;
  }
  for (int y = part.y; y < part.y + part.height; ++y) {
    const std::uint8_t* index =
        screen.pixels.data() + static_cast<std::ptrdiff_t>(y) * kGraphicsWidth;
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = part.x; x < part.x + part.width; ++x) row[x] = palette[index[x] & 0x0F];
  }
}

}  // namespace hosts::picture
