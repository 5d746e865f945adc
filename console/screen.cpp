#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/keyboard.h"
#include "console/keyboard_internal.h"
#include "console/screen_internal.h"
#include "console/session.h"

namespace console {

using detail::session;

namespace {

struct ScreenState {
  Screen screen;
  int foreground = kWhite;
  DrawObserver* observer = nullptr;
};

ScreenState state;

TextCell* Grid() {
  return state.screen.mode == ScreenMode::kText ? state.screen.text.data()
                                                : state.screen.graphics_text.data();
}

void BlankGrid() {
  Screen& screen = state.screen;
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
  Screen& screen = state.screen;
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
  Screen& screen = state.screen;
  if (screen.cursor_column > kTextColumns) NewLine();
  Grid()[(screen.cursor_row - 1) * kTextColumns + (screen.cursor_column - 1)] =
      TextCell{character, kTextAttribute};
  ++screen.cursor_column;
}

inline void Plot(int x, int y, std::uint8_t colour) {
  if (static_cast<unsigned>(x) < kGraphicsWidth && static_cast<unsigned>(y) < kGraphicsHeight) {
    state.screen.pixels[y * kGraphicsWidth + x] = colour;
  }
}

void DrawSlopedLine(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2) return;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x1 += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y1 += step_y;
    }
  }
}

template <bool kClip>
void DrawCirclePoints(int cx, int cy, int radius, std::uint8_t colour) {
  std::uint8_t* pixels = state.screen.pixels.data();
  auto plot = [&](int px, int py) {
    if constexpr (kClip) {
      Plot(px, py, colour);
    } else {
      pixels[py * kGraphicsWidth + px] = colour;
    }
  };
  int x = 0;
  int y = radius;
  int d = 1 - radius;
  for (;;) {
    plot(cx + x, cy + y);
    plot(cx - x, cy + y);
    plot(cx + x, cy - y);
    plot(cx - x, cy - y);
    plot(cx + y, cy + x);
    plot(cx - y, cy + x);
    plot(cx + y, cy - x);
    plot(cx - y, cy - x);
    if (x >= y) return;
    if (d >= 0) {
      d += 2 - 2 * y;
      --y;
    }
    d += 2 * x + 3;
    ++x;
  }
}

[[noreturn]] void IllegalFunctionCall(std::string_view where) {
  FailWith(kIllegalFunctionCall, where);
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
      state.screen.cursor_column = 1;
    } else if (character == '\n') {
      const int column = state.screen.cursor_column;
      NewLine();
      state.screen.cursor_column = column;
    } else {
      PutCharacter(static_cast<unsigned char>(character));
    }
  }
}

void ResetScreen() {
  state.screen = Screen{};
  state.foreground = kWhite;
  state.observer = nullptr;
}

void ReturnToTextScreen() {
  if (state.screen.mode == ScreenMode::kGraphics) {
    state.screen.mode = ScreenMode::kText;
    state.screen.text.fill(TextCell{});
    state.screen.cursor_row = 1;
    state.screen.cursor_column = 1;
  }
  state.screen.cursor_visible = true;
}

}  // namespace detail

void ClearScreen() {
  if (state.screen.mode == ScreenMode::kGraphics) {
    state.screen.pixels.fill(0);
    if (state.observer != nullptr) [[unlikely]] {
      state.observer->OnClear();
    }
  } else {
    state.screen.cursor_visible = false;
  }
  BlankGrid();
}

void SetCursor(int row, int column) {
  if (row < 1 || row > state.screen.TextRowsInMode() || column < 1 || column > kTextColumns) {
    IllegalFunctionCall("SetCursor");
  }
  state.screen.cursor_row = row;
  state.screen.cursor_column = column;
}

void PrintLine(std::string_view text) {
  detail::Print(text);
  detail::Print("\r\n");
}

void EnterGraphicsScreen() {
  if (!session.abilities.graphics_screen) IllegalFunctionCall("EnterGraphicsScreen");
  state.screen.mode = ScreenMode::kGraphics;
  state.screen.pixels.fill(0);
  state.foreground = kWhite;
  BlankGrid();
}

void SetForegroundColour(int colour) {
  if (colour < 0 || colour >= static_cast<int>(kPalette.size())) {
    IllegalFunctionCall("SetForegroundColour");
  }
  state.foreground = colour;
}

void DrawLine(int x1, int y1, int x2, int y2) {
  detail::CountDrawing<detail::kQuartersPerLine>();
  const auto colour = static_cast<std::uint8_t>(state.foreground);
  std::uint8_t* pixels = state.screen.pixels.data();
  if (y1 == y2) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kGraphicsWidth - 1);
    if (static_cast<unsigned>(y1) < kGraphicsHeight && left <= right) {
      std::memset(pixels + y1 * kGraphicsWidth + left, colour, right - left + 1);
    }
  } else if (x1 == x2) {
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kGraphicsHeight - 1);
    if (static_cast<unsigned>(x1) < kGraphicsWidth) {
      for (std::uint8_t* pixel = pixels + top * kGraphicsWidth + x1;
           pixel <= pixels + bottom * kGraphicsWidth + x1; pixel += kGraphicsWidth) {
        *pixel = colour;
      }
    }
  } else {
    DrawSlopedLine(x1, y1, x2, y2, colour);
  }
  // Told once the line is on the screen, so that a watcher may stop the run right there.
  if (state.observer != nullptr) [[unlikely]] {
    state.observer->OnLine(x1, y1, x2, y2, colour);
  }
}

void DrawCircle(int cx, int cy, int radius, int colour) {
  if (colour < 0 || colour >= static_cast<int>(kPalette.size())) IllegalFunctionCall("DrawCircle");
  detail::CountDrawing<detail::kQuartersPerFigure>();
  const auto index = static_cast<std::uint8_t>(colour);
  const int reach = std::abs(radius);
  const bool inside = cx - reach >= 0 && cx + reach < kGraphicsWidth && cy - reach >= 0 &&
                      cy + reach < kGraphicsHeight;
  if (inside) {
    DrawCirclePoints<false>(cx, cy, radius, index);
  } else {
    DrawCirclePoints<true>(cx, cy, radius, index);
  }
  if (state.observer != nullptr) [[unlikely]] {
    state.observer->OnCircle(cx, cy, radius, colour);
  }
}

const Screen& CurrentScreen() { return state.screen; }

void SetDrawObserver(DrawObserver* observer) { state.observer = observer; }

}  // namespace console
