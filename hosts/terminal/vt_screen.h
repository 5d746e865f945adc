// The 80 x 25 text screen drawn with VT sequences. What the terminal shows is remembered, so
// that only the cells that changed are written again; a smaller terminal shows the part that
// holds the cursor, so that the latest text and a prompt are always in sight.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace hosts {

// How a terminal's own character set shows a PC character code: plain ASCII as it is, code 0 and
// 255 blank, the PC's other glyphs, which it may lack, as '?'.
char PlainGlyph(std::uint8_t character);

struct TerminalSize {
  int rows = console::kTextRows;
  int columns = console::kTextColumns;
  friend bool operator==(TerminalSize, TerminalSize) = default;
};

class VtScreen {
 public:
  // The bytes that take the terminal from what it shows to `screen`. The first update, and the
  // first after Forget or a change of size, clears the terminal and writes every cell.
  std::string Update(const console::Screen& screen, TerminalSize size);

  // What the terminal shows is no longer known (it was given back, or redrawn by someone else).
  void Forget() { known_ = false; }

  // The bytes that leave the terminal as a shell expects it: default colours, the cursor visible
  // where the screen has it.
  std::string Leave(const console::Screen& screen, TerminalSize size) const;

 private:
  // The part of the screen the terminal shows: from row `top` and column `left`, from 0.
  struct View {
    int top = 0;
    int left = 0;
    int rows = console::kTextRows;
    int columns = console::kTextColumns;
    friend bool operator==(const View&, const View&) = default;
  };
  static View ViewOf(const console::Screen& screen, TerminalSize size);

  std::array<console::TextCell, console::kTextColumns * console::kTextRows> shown_{};
  bool known_ = false;
  TerminalSize size_;
  View view_;
  // Where the terminal's cursor is, from 0; -1 when not known (after the last column, say).
  int row_ = -1;
  int column_ = -1;
  int attribute_ = -1;
  bool cursor_shown_ = true;
};

}  // namespace hosts
