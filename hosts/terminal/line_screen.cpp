#include "hosts/terminal/line_screen.h"

#include <algorithm>

#include "hosts/terminal/vt_screen.h"

namespace hosts {

namespace {

// Row `row` (from 0) as far as `columns`, without the blanks at its end.
std::string RowText(const console::Screen& screen, int row, int columns) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    text += PlainGlyph(screen.text[row * console::kTextColumns + column].character);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::string LineScreen::Update(const console::Screen& screen) {
  std::string out;
  const int cursor_row = std::clamp(screen.cursor_row, 1, console::kTextRows) - 1;
  const int cursor_column = std::clamp(screen.cursor_column, 1, console::kTextColumns + 1) - 1;
  // Back above the row being written (a cleared screen): a fresh page below what was written.
  if (cursor_row < row_) {
    if (!written_.empty()) out += "\r\n";
    row_ = 0;
    written_.clear();
  }
  const auto write_up_to = [&](const std::string& text) {
    // What is written stays; a row changed where it was written goes on a line of its own.
    if (!text.starts_with(written_)) {
      out += "\r\n";
      written_.clear();
    }
    out += text.substr(written_.size());
    written_ = text;
  };
  for (; row_ < cursor_row; ++row_) {
    write_up_to(RowText(screen, row_, console::kTextColumns));
    out += "\r\n";
    written_.clear();
  }
  // The cursor's row as far as the cursor; nothing when the cursor has only gone back on it.
  const std::string start = RowText(screen, row_, cursor_column);
  if (!written_.starts_with(start)) write_up_to(start);
  return out;
}

}  // namespace hosts
