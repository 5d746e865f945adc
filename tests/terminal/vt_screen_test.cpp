#include "hosts/terminal/vt_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using console::Screen;
using console::TextCell;
using hosts::TerminalSize;
using hosts::VtScreen;

// A terminal that understands what VtScreen writes and notes anything it should not have to:
// a write past the last column (which would wrap) or a sequence it does not know.
class ModelTerminal {
 public:
  explicit ModelTerminal(TerminalSize size)
      : size_(size), cells_(static_cast<std::size_t>(size.rows * size.columns), '.') {}

  void Receive(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      if (bytes[at] != '\x1b') {
        Put(bytes[at]);
        continue;
      }
      ASSERT_LT(at + 1, bytes.size());
      ASSERT_EQ(bytes[at + 1], '[');
      std::size_t end = at + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      ASSERT_LT(end, bytes.size());
      Obey(bytes.substr(at + 2, end - at - 2), bytes[end]);
      at = end;
    }
  }

  std::string Row(int row) const {
    return std::string(cells_.begin() + row * size_.columns,
                       cells_.begin() + (row + 1) * size_.columns);
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  const std::string& colours() const { return colours_; }
  int wrapped() const { return wrapped_; }
  int cells_written() const { return cells_written_; }

 private:
  void Put(char character) {
    if (pending_wrap_) ++wrapped_;
    cells_[row_ * size_.columns + column_] = character;
    ++cells_written_;
    if (column_ + 1 < size_.columns) {
      ++column_;
    } else {
      pending_wrap_ = true;
    }
  }

  void Obey(std::string_view parameters, char final) {
    if (final == 'H') {
      int row = 1, column = 1;
      if (!parameters.empty()) sscanf(std::string(parameters).c_str(), "%d;%d", &row, &column);
      ASSERT_GE(row, 1);
      ASSERT_LE(row, size_.rows);
      ASSERT_GE(column, 1);
      ASSERT_LE(column, size_.columns);
      row_ = row - 1;
      column_ = column - 1;
      pending_wrap_ = false;
    } else if (final == 'J') {
      ASSERT_EQ(parameters, "2");
      std::fill(cells_.begin(), cells_.end(), ' ');
    } else if (final == 'm') {
      colours_ = std::string(parameters);
    } else if (parameters == "?25" && (final == 'h' || final == 'l')) {
      cursor_visible_ = final == 'h';
    } else {
      ADD_FAILURE() << "unexpected sequence " << parameters << final;
    }
  }

  TerminalSize size_;
  std::string cells_;
  int row_ = 0, column_ = 0;
  bool pending_wrap_ = false;
  bool cursor_visible_ = true;
  std::string colours_;
  int wrapped_ = 0;
  int cells_written_ = 0;
};

void Print(Screen& target, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    target.text[(row - 1) * console::kTextColumns + column - 1 + static_cast<int>(i)] =
        TextCell{static_cast<std::uint8_t>(text[i]), console::kTextAttribute};
  }
}

std::unique_ptr<Screen> TitleScreen() {
  auto screen = std::make_unique<Screen>();
  screen->cursor_visible = false;
  Print(*screen, 8, 26, "Q U I B E L     T A N V O R");
  Print(*screen, 25, 1, std::string(80, '#'));
  return screen;
}

TEST(VtScreenTest, TheFirstUpdateClearsAndDrawsEveryCellGreyOnBlackWithoutCursor) {
  VtScreen vt;
  ModelTerminal terminal({25, 80});
  const auto screen = TitleScreen();
  terminal.Receive(vt.Update(*screen, {25, 80}));
  EXPECT_EQ(terminal.Row(7),
            std::string(25, ' ') + "Q U I B E L     T A N V O R" + std::string(28, ' '));
  EXPECT_EQ(terminal.Row(24), std::string(80, '#'));
  EXPECT_EQ(terminal.Row(0), std::string(80, ' '));
  EXPECT_EQ(terminal.colours(), "0;37;40");
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(terminal.wrapped(), 0);
  EXPECT_EQ(terminal.cells_written(), 80 * 25);
}

TEST(VtScreenTest, OnlyTheCellsThatChangedAreWrittenAgain) {
  VtScreen vt;
  ModelTerminal terminal({25, 80});
  const auto screen = TitleScreen();
  terminal.Receive(vt.Update(*screen, {25, 80}));
  EXPECT_EQ(vt.Update(*screen, {25, 80}), "");

  Print(*screen, 3, 5, "ab");
  Print(*screen, 12, 80, "z");
  const std::string update = vt.Update(*screen, {25, 80});
  EXPECT_EQ(update, "\x1b[3;5Hab\x1b[12;80Hz");
  terminal.Receive(update);
  EXPECT_EQ(terminal.Row(2).substr(0, 8), "    ab  ");
  EXPECT_EQ(terminal.Row(11).back(), 'z');

  // A change of colour is written with the cell.
  screen->text[0] = TextCell{'c', 0x1E};
  EXPECT_EQ(vt.Update(*screen, {25, 80}), "\x1b[1;1H\x1b[0;93;44mc");
}

TEST(VtScreenTest, ASmallerTerminalShowsWhatFitsWithoutWrapping) {
  const TerminalSize sizes[] = {{10, 40}, {24, 80}, {25, 79}, {1, 1}};
  for (const TerminalSize size : sizes) {
    VtScreen vt;
    ModelTerminal terminal(size);
    const auto screen = TitleScreen();
    terminal.Receive(vt.Update(*screen, size));
    Print(*screen, 8, 1, std::string(80, '%'));
    terminal.Receive(vt.Update(*screen, size));
    EXPECT_EQ(terminal.wrapped(), 0) << size.rows << "x" << size.columns;
    if (size.rows >= 8) {
      EXPECT_EQ(terminal.Row(7), std::string(static_cast<std::size_t>(size.columns), '%'));
    }
    if (size.rows == 10) {
      EXPECT_EQ(terminal.Row(8), std::string(40, ' '));
      EXPECT_EQ(terminal.cells_written(), 40 * 10 + 40);
    }
  }
}

// The title, an error and the prompt, the cursor waiting after it, as the terminal console ends.
std::unique_ptr<Screen> PromptScreen() {
  auto screen = TitleScreen();
  Print(*screen, 25, 1, std::string(80, ' '));
  Print(*screen, 13, 1, "Illegal function call in EnterGraphicsScreen");
  Print(*screen, 15, 1, "Hit any key to return to system");
  screen->cursor_visible = true;
  screen->cursor_row = 15;
  screen->cursor_column = 32;
  return screen;
}

struct ViewCase {
  TerminalSize size;
  int prompt_row;     // where the terminal shows the prompt's row, from 0
  std::string shown;  // how it shows that row
  int cursor_column;  // and the cursor, from 0
};

TEST(VtScreenTest, ASmallTerminalShowsThePartOfTheScreenThatHoldsTheCursor) {
  const ViewCase cases[] = {
      {{10, 40}, 9, "Hit any key to return to system" + std::string(9, ' '), 31},
      {{12, 80}, 11, "Hit any key to return to system" + std::string(49, ' '), 31},
      {{25, 30}, 14, "t any key to return to system ", 29},
      {{1, 1}, 0, " ", 0},
  };
  for (const ViewCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.size.rows) + "x" + std::to_string(test.size.columns));
    VtScreen vt;
    ModelTerminal terminal(test.size);
    const auto screen = PromptScreen();
    terminal.Receive(vt.Update(*screen, test.size));
    EXPECT_EQ(terminal.wrapped(), 0);
    EXPECT_EQ(terminal.Row(test.prompt_row), test.shown);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cursor_row(), test.prompt_row);
    EXPECT_EQ(terminal.cursor_column(), test.cursor_column);
    // Given back, the cursor stays there, below what was written.
    terminal.Receive(vt.Leave(*screen, test.size));
    EXPECT_EQ(terminal.cursor_row(), test.prompt_row);
    EXPECT_EQ(terminal.cursor_column(), test.cursor_column);
  }
}

TEST(VtScreenTest, TheShownPartFollowsTheCursorDownAndIsDrawnAfresh) {
  VtScreen vt;
  const TerminalSize size{10, 40};
  ModelTerminal terminal(size);
  const auto screen = PromptScreen();
  screen->cursor_row = 9;
  screen->cursor_column = 1;
  terminal.Receive(vt.Update(*screen, size));
  EXPECT_EQ(terminal.Row(7), std::string(25, ' ') + "Q U I B E L" + std::string(4, ' '));
  // The prompt's row comes into sight as the cursor reaches it.
  ModelTerminal moved(size);
  screen->cursor_row = 15;
  screen->cursor_column = 32;
  moved.Receive(vt.Update(*screen, size));
  EXPECT_EQ(moved.cells_written(), 40 * 10);
  EXPECT_EQ(moved.Row(2), std::string(25, ' ') + "Q U I B E L" + std::string(4, ' '));
  EXPECT_EQ(moved.Row(7), "Illegal function call in EnterGraphicsSc");
  EXPECT_EQ(moved.Row(9).substr(0, 31), "Hit any key to return to system");
  EXPECT_EQ(vt.Update(*screen, size), "");
}

TEST(VtScreenTest, ANewSizeOrAForgottenTerminalIsDrawnAfresh) {
  VtScreen vt;
  const auto screen = TitleScreen();
  vt.Update(*screen, {25, 80});
  for (const bool resize : {true, false}) {
    const TerminalSize size = resize ? TerminalSize{30, 100} : TerminalSize{25, 80};
    if (!resize) vt.Forget();
    ModelTerminal terminal(size);
    terminal.Receive(vt.Update(*screen, size));
    EXPECT_EQ(terminal.cells_written(), 80 * 25) << resize;
    EXPECT_EQ(terminal.Row(7).substr(25, 27), "Q U I B E L     T A N V O R") << resize;
    if (resize) {
      EXPECT_EQ(terminal.Row(26), std::string(100, ' '));
    }
  }
}

TEST(VtScreenTest, AVisibleCursorIsShownWhereTheScreenHasIt) {
  VtScreen vt;
  ModelTerminal terminal({25, 80});
  const auto screen = TitleScreen();
  terminal.Receive(vt.Update(*screen, {25, 80}));
  screen->cursor_visible = true;
  screen->cursor_row = 14;
  screen->cursor_column = 3;
  terminal.Receive(vt.Update(*screen, {25, 80}));
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_row(), 13);
  EXPECT_EQ(terminal.cursor_column(), 2);

  // Leaving puts back the default colours and a visible cursor, kept inside the terminal.
  screen->cursor_visible = false;
  screen->cursor_row = 25;
  screen->cursor_column = 81;
  ModelTerminal small({20, 60});
  small.Receive(vt.Update(*screen, {20, 60}));
  EXPECT_FALSE(small.cursor_visible());
  small.Receive(vt.Leave(*screen, {20, 60}));
  EXPECT_TRUE(small.cursor_visible());
  EXPECT_EQ(small.colours(), "0");
  EXPECT_EQ(small.cursor_row(), 19);
  EXPECT_EQ(small.cursor_column(), 59);
}

}  // namespace
