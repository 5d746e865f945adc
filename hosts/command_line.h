// The program's command line: --help and --version are answered, --speed sets the machine's
// speed, --window and --scale how the window starts, --pictures what a terminal draws, an unknown
// option is a mistake; words that are no options are ignored, as the original program ignored its
// command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/speed.h"
#include "hosts/common/picture_choice.h"
#include "hosts/picture/viewport.h"

namespace hosts {

enum class CommandLineRequest { kRun, kHelp, kVersion, kMistake };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  std::uint32_t speed = console::kFullSpeed;  // figures a second, from --speed
  bool windowed = false;                      // --window: in a window, not full screen
  picture::PictureScale scale = picture::PictureScale::kFit;  // --scale
  // --pictures; nothing when not given, for QUIBEL_TANVOR_PICTURES to choose.
  std::optional<PictureChoice> pictures;
  std::string mistake;  // for kMistake: what was wrong, in one line
};

// A speed as the user writes it: a whole number of figures a second in the speed's range (with
// any number of leading zeros), or "max" for full speed. Nothing for anything else.
std::optional<std::uint32_t> ParseSpeed(std::string_view text);

// What is wrong with `value`, a bad speed given as `name` ("--speed", or the page's "speed="),
// in one line, the value escaped.
std::string SpeedMistake(std::string_view name, std::string_view value);

// `argv` as main() receives it. The first --help or --version (-h, -V) wins wherever it stands
// before "--"; otherwise the first mistake (an unknown option, a missing value, any bad
// --speed, --scale or --pictures); otherwise the last of each counts. "--" ends the options.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The text that answers `request` on standard output (empty for kRun and kMistake).
std::string AnswerText(CommandLineRequest request);

// Answers without opening any display: help or version on standard output (status 0, also
// when the reader has gone; 1 when it could not be written), a mistake on standard error with
// a pointer to --help (status 2).
int Answer(const CommandLine& command_line);

}  // namespace hosts
