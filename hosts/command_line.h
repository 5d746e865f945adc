// The program's command line: --help and --version are answered; every other argument is
// ignored, as the original program ignored its command line.
#pragma once

#include <string>

namespace hosts {

enum class CommandLineRequest { kRun, kHelp, kVersion };

// `argv` as main() receives it. The first --help or --version wins; "--" ends the options, so
// whatever follows it is ignored too.
CommandLineRequest ReadCommandLine(int argc, const char* const* argv);

// The text that answers `request` (empty for kRun).
std::string AnswerText(CommandLineRequest request);

// Prints the answer on standard output, without opening any display. The process status: 0, or 1
// when the answer could not be written.
int Answer(CommandLineRequest request);

}  // namespace hosts
