#include "hosts/command_line.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace hosts {

namespace {

constexpr int kMistakeStatus = 2;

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
    "  Ctrl+F11    halve the speed; from full speed, start from half the last second's rate\n"
    "  Ctrl+F12    double the speed; past 100000000 figures a second, full speed\n"
    "\n"
    "  --speed N   draw about N figures a second (N from 1 to 100000000), as a slower\n"
    "              machine would: --speed 1751 shows a batch of figures piling up each\n"
    "              second; --speed max, the default, draws as fast as it can\n"
    "  --help      display this help and exit\n"
    "  --version   output version information and exit\n"
    "\n"
    "Any other argument is ignored. The exit status is 0, or 2 for a bad --speed.\n";

constexpr std::string_view kSpeedOption = "--speed";

CommandLine Mistake(std::string text) {
  return {CommandLineRequest::kMistake, console::kFullSpeed, std::move(text)};
}

}  // namespace

std::optional<std::uint32_t> ParseSpeed(std::string_view text) {
  if (text == "max") return console::kFullSpeed;
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  if (value < console::kSlowestSpeed || value > console::kFastestSpeed) return std::nullopt;
  return value;
}

std::string SpeedMistake(std::string_view name, std::string_view value) {
  return std::string(name) + " wants a whole number of figures a second from 1 to " +
         std::to_string(console::kFastestSpeed) + ", or max, not '" + std::string(value) + "'";
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine command_line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--") break;
    if (name == "--help") return {CommandLineRequest::kHelp, console::kFullSpeed, {}};
    if (name == "--version") return {CommandLineRequest::kVersion, console::kFullSpeed, {}};
    std::optional<std::string_view> value;
    if (name == kSpeedOption) {
      if (i + 1 == argc) return Mistake("option '--speed' needs a value");
      value = argv[++i];
    } else if (name.starts_with(kSpeedOption) && name[kSpeedOption.size()] == '=') {
      value = name.substr(kSpeedOption.size() + 1);
    } else {
      continue;
    }
    const std::optional<std::uint32_t> speed = ParseSpeed(*value);
    if (!speed) return Mistake(SpeedMistake(kSpeedOption, *value));
    command_line.speed = *speed;
  }
  return command_line;
}

std::string AnswerText(CommandLineRequest request) {
  switch (request) {
    case CommandLineRequest::kHelp:
      return std::string(kHelpText);
    case CommandLineRequest::kVersion:
      return "quibel-tanvor " QUIBEL_TANVOR_VERSION "\n";
    case CommandLineRequest::kRun:
    case CommandLineRequest::kMistake:
      break;
  }
  return {};
}

int Answer(const CommandLine& command_line) {
  if (command_line.request == CommandLineRequest::kMistake) {
    std::fprintf(stderr, "quibel-tanvor: %s\n", command_line.mistake.c_str());
    return kMistakeStatus;
  }
  const std::string text = AnswerText(command_line.request);
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (written) return 0;
  std::fputs("quibel-tanvor: write error\n", stderr);
  return 1;
}

}  // namespace hosts
