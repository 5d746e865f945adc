#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/drawing_internal.h"
#include "console/endings_internal.h"
#include "console/screen_internal.h"
#include "console/start_internal.h"

namespace console {

namespace detail {
Screen current_screen;
}  // namespace detail

using detail::current_screen;
using detail::session;

namespace {

TextCell* Grid() {
  return current_screen.mode == ScreenMode::kText ? current_screen.text.data()
                                                  : current_screen.graphics_text.data();
}

void BlankGrid() {
  Screen& screen = current_screen;
  if (screen.mode == ScreenMode::kText) {
    screen.text.fill(TextCell{});
  } else {
    screen.graphics_text.fill(kNoText);
  }
  screen.cursor_row = 1;
  screen.cursor_column = 1;
}

// Moves to column 1 of the next row. The last row stays out of the scrolling area: from the
// last two rows, the rows above the last scroll up one line.
void NewLine() {
  Screen& screen = current_screen;
  const int rows = screen.TextRowsInMode();
  screen.cursor_column = 1;
  if (screen.cursor_row < rows - 1) {
    ++screen.cursor_row;
    return;
  }
  TextCell* grid = Grid();
  std::memmove(grid, grid + kTextColumns, sizeof(TextCell) * kTextColumns * (rows - 2));
  const TextCell blank = screen.mode == ScreenMode::kText ? TextCell{} : kNoText;
  std::fill_n(grid + kTextColumns * (rows - 2), kTextColumns, blank);
  screen.cursor_row = rows - 1;
}

void PutCharacter(unsigned char character) {
  Screen& screen = current_screen;
  if (screen.cursor_column > kTextColumns) NewLine();
  Grid()[(screen.cursor_row - 1) * kTextColumns + (screen.cursor_column - 1)] =
      TextCell{character, kTextAttribute};
  ++screen.cursor_column;
}

}  // namespace

namespace detail {

void Print(std::string_view text) {
  // Without a text screen, text goes to standard output.
  if (session.redirection.output || !session.abilities.text_screen) {
    session.host->WriteOutput(text);
    return;
  }
  for (const char character : text) {
    if (character == '\r') {
      current_screen.cursor_column = 1;
    } else if (character == '\n') {
      const int column = current_screen.cursor_column;
      NewLine();
      current_screen.cursor_column = column;
    } else {
      PutCharacter(static_cast<unsigned char>(character));
    }
  }
}

void ResetScreen() {
  // Made again where it lies: a fresh one assigned would be built on the stack first.
  std::destroy_at(&current_screen);
  std::construct_at(&current_screen);
}

void ReturnToTextScreen() {
  if (current_screen.mode == ScreenMode::kGraphics) {
    current_screen.mode = ScreenMode::kText;
    current_screen.text.fill(TextCell{});
    current_screen.cursor_row = 1;
    current_screen.cursor_column = 1;
  }
  current_screen.cursor_visible = true;
}

}  // namespace detail

void ClearScreen() {
  if (current_screen.mode == ScreenMode::kGraphics) {
    detail::DropHeldDrawing();
    current_screen.pixels.fill(0);
    detail::TellCleared();
  } else {
    current_screen.cursor_visible = false;
  }
  BlankGrid();
}

void SetCursor(int row, int column) {
  if (row < 1 || row > current_screen.TextRowsInMode() || column < 1 || column > kTextColumns) {
    detail::IllegalFunctionCall("SetCursor");
  }
  current_screen.cursor_row = row;
  current_screen.cursor_column = column;
}

void PrintLine(std::string_view text) {
  detail::Print(text);
  detail::Print("\r\n");
}

void EnterGraphicsScreen() {
  // Asked again now: a terminal tells whether it draws pictures while the title is shown.
  session.abilities.graphics_screen = session.host->Abilities().graphics_screen;
  if (!session.abilities.graphics_screen) detail::IllegalFunctionCall("EnterGraphicsScreen");
  current_screen.mode = ScreenMode::kGraphics;
  detail::DropHeldDrawing();
  current_screen.pixels.fill(0);
  detail::ResetForeground();
  BlankGrid();
}

const Screen& CurrentScreen() {
  detail::FinishDrawing();
  return current_screen;
}

}  // namespace console
