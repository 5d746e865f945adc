// The text screen as plain lines, for terminals that understand no escape sequences.
#include "hosts/terminal/line_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

using console::Screen;
using console::TextCell;

void Print(Screen& target, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    target.text[(row - 1) * console::kTextColumns + column - 1 + static_cast<int>(i)] =
        TextCell{static_cast<std::uint8_t>(text[i]), console::kTextAttribute};
  }
}

TEST(LineScreenTest, RowsAreWrittenOnceTheCursorLeavesThemAndTheCursorsRowAsFarAsIt) {
  hosts::LineScreen lines;
  const auto screen = std::make_unique<Screen>();
  EXPECT_EQ(lines.Update(*screen), "");
  Print(*screen, 2, 4, "title");
  screen->cursor_row = 3;
  EXPECT_EQ(lines.Update(*screen), "\r\n   title\r\n");
  EXPECT_EQ(lines.Update(*screen), "");
  // A prompt, the cursor after it: shown before its key, and written once.
  Print(*screen, 4, 1, "Hit a key \x01");
  screen->cursor_row = 4;
  screen->cursor_column = 12;
  EXPECT_EQ(lines.Update(*screen), "\r\nHit a key ?");
  EXPECT_EQ(lines.Leave(), "\r\n");
  screen->cursor_row = 5;
  screen->cursor_column = 1;
  EXPECT_EQ(lines.Update(*screen), "\r\n");
  EXPECT_EQ(lines.Leave(), "");
}

TEST(LineScreenTest, TheRowBeingWrittenGoesOnAndAChangedOneStartsAfresh) {
  hosts::LineScreen lines;
  auto screen = std::make_unique<Screen>();
  Print(*screen, 1, 1, "abc");
  screen->cursor_column = 4;
  EXPECT_EQ(lines.Update(*screen), "abc");
  Print(*screen, 1, 4, "def");
  screen->cursor_column = 7;
  EXPECT_EQ(lines.Update(*screen), "def");
  // The cursor back on its row, nothing new: nothing to write.
  screen->cursor_column = 2;
  EXPECT_EQ(lines.Update(*screen), "");
  // What was written changed: a line of its own.
  Print(*screen, 1, 1, "x");
  screen->cursor_column = 7;
  EXPECT_EQ(lines.Update(*screen), "\r\nxbcdef");
  // A cleared screen, the cursor back at its top: a fresh page, on the next line.
  Print(*screen, 3, 1, "ab");
  screen->cursor_row = 3;
  screen->cursor_column = 3;
  EXPECT_EQ(lines.Update(*screen), "\r\n\r\nab");
  screen = std::make_unique<Screen>();
  Print(*screen, 1, 1, "new");
  screen->cursor_column = 4;
  EXPECT_EQ(lines.Update(*screen), "\r\nnew");
}

}  // namespace
