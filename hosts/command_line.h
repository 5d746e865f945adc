// The program's command line: --help and --version are answered, --speed sets the machine's
// speed; every other argument is ignored, as the original program ignored its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/speed.h"

namespace hosts {

enum class CommandLineRequest { kRun, kHelp, kVersion, kMistake };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  std::uint32_t speed = console::kFullSpeed;  // figures a second, from --speed
  std::string mistake;                        // for kMistake: what was wrong, in one line
};

// A speed as the user writes it: a whole number of figures a second in the speed's range, or
// "max" for full speed. Nothing for anything else.
std::optional<std::uint32_t> ParseSpeed(std::string_view text);

// What is wrong with `value`, a bad speed given as `name` ("--speed", or the page's "speed="),
// in one line.
std::string SpeedMistake(std::string_view name, std::string_view value);

// `argv` as main() receives it. The first --help, --version or bad --speed wins; of several
// good --speed options the last counts. "--" ends the options, so whatever follows it is
// ignored too.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The text that answers `request` on standard output (empty for kRun and kMistake).
std::string AnswerText(CommandLineRequest request);

// Answers without opening any display: help or version on standard output (status 0, or 1 when
// it could not be written), a mistake on standard error (status 2).
int Answer(const CommandLine& command_line);

}  // namespace hosts
