#include "hosts/terminal/vt_screen.h"

#include <algorithm>

namespace hosts {

namespace {

using console::TextCell;

constexpr char kClear[] = "\x1b[H\x1b[2J";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kDefaultColours[] = "\x1b[0m";

// The PC's colour numbers run blue, green, red; the terminal's red, green, blue.
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

void SetColours(std::string& out, int attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  out += "\x1b[0;";
  AppendNumber(out, (foreground < 8 ? 30 : 90) + kTerminalColour[foreground & 7]);
  out += ';';
  AppendNumber(out, 40 + kTerminalColour[background]);
  if ((attribute & 0x80) != 0) out += ";5";
  out += 'm';
}

bool operator!=(TextCell a, TextCell b) {
  return a.character != b.character || a.attribute != b.attribute;
}

// The cursor's cell on the 80 x 25 screen, from 0 (past the last column, it waits on it).
int CursorRow(const console::Screen& screen) {
  return std::clamp(screen.cursor_row, 1, console::kTextRows) - 1;
}
int CursorColumn(const console::Screen& screen) {
  return std::clamp(screen.cursor_column, 1, console::kTextColumns) - 1;
}

}  // namespace

char PlainGlyph(std::uint8_t character) {
  if (character == 0 || character == 255) return ' ';
  if (character < 32 || character > 126) return '?';
  return static_cast<char>(character);
}

// The cells nearest the top left that hold the cursor: where the latest text is, and a prompt.
VtScreen::View VtScreen::ViewOf(const console::Screen& screen, TerminalSize size) {
  View view;
  view.rows = std::min(console::kTextRows, size.rows);
  view.columns = std::min(console::kTextColumns, size.columns);
  view.top = std::max(0, CursorRow(screen) - view.rows + 1);
  view.left = std::max(0, CursorColumn(screen) - view.columns + 1);
  return view;
}

std::string VtScreen::Update(const console::Screen& screen, TerminalSize size) {
  std::string out;
  const View view = ViewOf(screen, size);
  const bool redraw = !known_ || size != size_ || view != view_;
  if (redraw) {
    out += kDefaultColours;
    out += kClear;
    out += kHideCursor;
    cursor_shown_ = false;
    row_ = column_ = attribute_ = -1;
    size_ = size;
    view_ = view;
    known_ = true;
  }
  for (int row = 0; row < view.rows; ++row) {
    for (int column = 0; column < view.columns; ++column) {
      const int index = (view.top + row) * console::kTextColumns + view.left + column;
      const TextCell cell = screen.text[index];
      if (!redraw && !(cell != shown_[index])) continue;
      if (cursor_shown_) {
        out += kHideCursor;
        cursor_shown_ = false;
      }
      if (row != row_ || column != column_) MoveTo(out, row, column);
      if (cell.attribute != attribute_) {
        SetColours(out, cell.attribute);
        attribute_ = cell.attribute;
      }
      out += PlainGlyph(cell.character);
      shown_[index] = cell;
      row_ = row;
      // Past the terminal's last column the cursor waits to wrap: where it is depends on the
      // terminal, so the next cell is always reached by moving there.
      column_ = column + 1 < size.columns ? column + 1 : -1;
    }
  }
  const bool want_cursor = screen.cursor_visible && screen.mode == console::ScreenMode::kText;
  if (want_cursor) {
    const int row = CursorRow(screen) - view.top;
    const int column = CursorColumn(screen) - view.left;
    if (row != row_ || column != column_) {
      MoveTo(out, row, column);
      row_ = row;
      column_ = column;
    }
    if (!cursor_shown_) out += kShowCursor;
    cursor_shown_ = true;
  } else if (cursor_shown_) {
    out += kHideCursor;
    cursor_shown_ = false;
  }
  return out;
}

std::string VtScreen::Leave(const console::Screen& screen, TerminalSize size) const {
  std::string out = kDefaultColours;
  const View view = ViewOf(screen, size);
  MoveTo(out, CursorRow(screen) - view.top, CursorColumn(screen) - view.left);
  out += kShowCursor;
  return out;
}

}  // namespace hosts
