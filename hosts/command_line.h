// The program's command line: --help and --version are answered, --speed sets the machine's
// speed; every other argument is ignored, as the original program ignored its command line.
#pragma once

#include <cstdint>
#include <string>

#include "console/speed.h"

namespace hosts {

enum class CommandLineRequest { kRun, kHelp, kVersion, kMistake };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  std::uint32_t speed = console::kFullSpeed;  // figures a second, from --speed
  std::string mistake;                        // for kMistake: what was wrong, in one line
};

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
