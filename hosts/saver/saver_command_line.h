// The screensaver's command line: which window to draw into, and the speed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::saver {

// An X window's number (Xlib's Window), without Xlib's macros.
using WindowId = unsigned long;

// A screensaver shows a batch piling up each second unless told otherwise.
inline constexpr std::uint32_t kDefaultSpeed = 1751;

// The environment variable in which the daemon names the window made for the hack.
inline constexpr const char* kDaemonWindowVariable = "XSCREENSAVER_WINDOW";

enum class SaverRequest { kRun, kHelp, kVersion, kMistake };

struct SaverCommandLine {
  SaverRequest request = SaverRequest::kRun;
  // The window to draw into; with --root and no window named by the daemon, the root window
  // (drawn_window 0).
  WindowId drawn_window = 0;
  // Where the window's number came from, for a message when it names no window.
  std::string window_source;
  std::uint32_t speed = kDefaultSpeed;
  std::string mistake;  // for kMistake, in one line
};

// A window's number as X programs write it: decimal, or hexadecimal after 0x.
std::optional<WindowId> ParseWindowId(std::string_view text);

// `argv` as main() receives it, and the daemon's variable (nullptr when unset). Options take
// one dash or two, as X programs' do.
SaverCommandLine ReadSaverCommandLine(int argc, const char* const* argv, const char* daemon_window);

// Answers help, version or a mistake without opening a display; the process's exit status.
int AnswerSaver(const SaverCommandLine& command_line);

}  // namespace hosts::saver
