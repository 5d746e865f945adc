// A console started on a memory host, fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/screen.h"
#include "console/start.h"
#include "hosts/memory/memory_host.h"

namespace testing_support {

inline console::InputEvent KeyDown(std::uint8_t character, std::uint8_t scan) {
  return {console::InputKind::kKeyDown, character, scan};
}
inline console::InputEvent Signal(console::InputKind kind) { return {kind, 0, 0}; }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // Starts the console afresh on a new memory host.
  void Start(console::HostAbilities abilities = {true, true},
             console::StreamRedirection redirection = {}) {
    StartOn(std::make_unique<hosts::MemoryHost>(abilities, redirection));
  }
  // Starts the console afresh on `host`, a memory host of the test's own making.
  void StartOn(std::unique_ptr<hosts::MemoryHost> host) {
    host_ = std::move(host);
    console::StartConsole(*host_);
  }

  hosts::MemoryHost& host() { return *host_; }
  const console::Screen& screen() { return console::CurrentScreen(); }

  // Runs `body` until the console ends the run, and gives the exit status.
  int RunToExit(const std::function<void()>& body) {
    try {
      body();
    } catch (const hosts::MemoryHost::Exited& exited) {
      return exited.status;
    }
    ADD_FAILURE() << "the run did not end";
    return -1;
  }

  // One row of the current mode's text grid, unprinted graphics cells as blanks.
  std::string TextRow(int row) { return RowOf(screen().TextGrid(), row); }
  // One row of the text printed on the graphics screen, whatever the mode is now.
  std::string GraphicsTextRow(int row) { return RowOf(screen().graphics_text.data(), row); }

  static std::string RowOf(const console::TextCell* grid, int row) {
    std::string text;
    grid += (row - 1) * console::kTextColumns;
    for (int column = 0; column < console::kTextColumns; ++column) {
      text += grid[column].character == 0 ? ' ' : static_cast<char>(grid[column].character);
    }
    return text;
  }

  std::uint8_t Pixel(int x, int y) { return screen().pixels[y * console::kGraphicsWidth + x]; }

 private:
  std::unique_ptr<hosts::MemoryHost> host_;
};

}  // namespace testing_support
