#include "hosts/command_line.h"

#include <cstdio>
#include <string_view>

namespace hosts {

namespace {

constexpr std::string_view kHelpText =
    "Usage: quibel-tanvor [OPTION]\n"
    "Shows a title screen for about two seconds (a key skips it), then draws random circle\n"
    "and rectangle outlines on a 640 x 480, 16-colour screen, wiping it every 1751 figures,\n"
    "until Escape is pressed.\n"
    "\n"
    "Keys:\n"
    "  Escape      end the program after the next rectangle\n"
    "  Ctrl+Break  print *Break* and end after one more key\n"
    "  Pause       halt the drawing until the next key\n"
    "  Alt+Enter   switch between full screen and a window\n"
    "\n"
    "  --help      display this help and exit\n"
    "  --version   output version information and exit\n"
    "\n"
    "Any other argument is ignored. The exit status is 0.\n";

}  // namespace

CommandLineRequest ReadCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--") break;
    if (name == "--help") return CommandLineRequest::kHelp;
    if (name == "--version") return CommandLineRequest::kVersion;
  }
  return CommandLineRequest::kRun;
}

std::string AnswerText(CommandLineRequest request) {
  switch (request) {
    case CommandLineRequest::kHelp:
      return std::string(kHelpText);
    case CommandLineRequest::kVersion:
      return "quibel-tanvor " QUIBEL_TANVOR_VERSION "\n";
    case CommandLineRequest::kRun:
      break;
  }
  return {};
}

int Answer(CommandLineRequest request) {
  const std::string text = AnswerText(request);
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (written) return 0;
  std::fputs("quibel-tanvor: write error\n", stderr);
  return 1;
}

}  // namespace hosts
