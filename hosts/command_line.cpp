#include "hosts/command_line.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "hosts/common/options.h"

namespace hosts {

namespace {

constexpr int kMistakeStatus = 2;

enum Option : int { kSpeed, kWindow, kScale, kPictures, kHelp, kVersion };

// A new option is one entry here and one case in ReadCommandLine.
constexpr OptionSpec kOptions[] = {
    {kSpeed, "speed", 0, "N",
     "draw about N figures a second (N from 1 to 100000000), as a slower machine would: "
     "--speed 1751 shows a batch of figures piling up each second; --speed max, the "
     "default, draws as fast as it can"},
    {kWindow, "window", 0, "", "start in a window instead of full screen"},
    {kScale, "scale", 0, "HOW",
     "integer keeps the picture at the largest whole multiple of 640 x 480 that fits, every "
     "line as wide as another; fit, the default, makes it as large as the screen allows"},
    {kPictures, "pictures", 0, "WHICH",
     "in a terminal, draw the graphics screen as pictures: auto, the default, where the "
     "terminal says it can; sixel or kitty in that protocol whatever it says; off keeps to "
     "text (over QUIBEL_TANVOR_PICTURES, which takes the same words)"},
    HelpOption(kHelp),
    VersionOption(kVersion),
};

constexpr std::string_view kHelpIntroduction =
    "Usage: quibel-tanvor [OPTION]...\n"
    "Shows a title screen for about two seconds (a key skips it), then draws random\n"
    "circle and rectangle outlines on a 640 x 480, 16-colour screen, wiping it every\n"
    "1751 figures, until Escape is pressed.\n"
    "\n";

constexpr std::string_view kHelpKeys =
    "\n"
    "Keys:\n"
    "  Escape      end the program after the next rectangle\n"
    "  Ctrl+Break  print *Break* and end after one more key\n"
    "  Pause       halt the drawing until the next key\n"
    "  Alt+Enter   switch between full screen and a window\n"
    "  Ctrl+F11    halve the speed; from full speed, start from half the rate of\n"
    "              the last second\n"
    "  Ctrl+F12    double the speed; past 100000000 figures a second, full speed\n"
    "  Ctrl+F10    save the screen as a PNG file in the pictures folder\n"
    "\n"
    "Without a display, a terminal that draws pictures (the kitty graphics protocol\n"
    "as in kitty, or sixel as in 'xterm -ti vt340') shows the figures too, also over\n"
    "ssh; --pictures off (or QUIBEL_TANVOR_PICTURES=off) keeps to text.\n"
    "\n"
    "Words that are not options are ignored. Of several --speed, --scale or\n"
    "--pictures options the last counts, and each must be good. The exit status is\n"
    "0, or 2 for a mistake on the command line.\n";

CommandLine Mistake(std::string text) {
  CommandLine mistake;
  mistake.request = CommandLineRequest::kMistake;
  mistake.mistake = std::move(text);
  return mistake;
}

CommandLine Answering(CommandLineRequest request) {
  CommandLine answer;
  answer.request = request;
  return answer;
}

// "fit" or "integer", as --scale takes them.
std::optional<picture::PictureScale> ParseScale(std::string_view text) {
  if (text == "fit") return picture::PictureScale::kFit;
  if (text == "integer") return picture::PictureScale::kInteger;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> ParseSpeed(std::string_view text) {
  if (text == "max") return console::kFullSpeed;
  if (text.empty()) return std::nullopt;
  const std::size_t first_digit = text.find_first_not_of('0');
  // Past its leading zeros, no number in the range has more than nine digits.
  const std::string_view digits = first_digit == std::string_view::npos
                                      ? text.substr(text.size() - 1)
                                      : text.substr(first_digit);
  if (digits.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  if (value < console::kSlowestSpeed || value > console::kFastestSpeed) return std::nullopt;
  return value;
}

std::string SpeedMistake(std::string_view name, std::string_view value) {
  return std::string(name) + " wants a whole number of figures a second from 1 to " +
         std::to_string(console::kFastestSpeed) + ", or max, not '" + Escaped(value) + "'";
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  const std::span<const char* const> arguments =
      argc > 1 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
               : std::span<const char* const>();
  const OptionScan scan = ScanOptions(kOptions, arguments, Operands::kIgnored);
  for (const OptionUse& use : scan.uses) {
    if (use.id == kHelp) return Answering(CommandLineRequest::kHelp);
    if (use.id == kVersion) return Answering(CommandLineRequest::kVersion);
  }
  if (!scan.mistake.empty()) return Mistake(scan.mistake);
  CommandLine command_line;
  for (const OptionUse& use : scan.uses) {
    switch (use.id) {
      case kSpeed: {
        const std::optional<std::uint32_t> speed = ParseSpeed(use.value);
        if (!speed) return Mistake(SpeedMistake("--speed", use.value));
        command_line.speed = *speed;
        break;
      }
      case kWindow:
        command_line.windowed = true;
        break;
      case kScale: {
        const std::optional<picture::PictureScale> scale = ParseScale(use.value);
        if (!scale)
          return Mistake("--scale wants fit or integer, not '" + Escaped(use.value) + "'");
        command_line.scale = *scale;
        break;
      }
      case kPictures: {
        const std::optional<PictureChoice> pictures = ParsePictureChoice(use.value);
        if (!pictures || use.value.empty()) {
          return Mistake("--pictures wants auto, off, sixel or kitty, not '" + Escaped(use.value) +
                         "'");
        }
        command_line.pictures = *pictures;
        break;
      }
    }
  }
  return command_line;
}

std::string AnswerText(CommandLineRequest request) {
  switch (request) {
    case CommandLineRequest::kHelp:
      return std::string(kHelpIntroduction) + OptionsHelp(kOptions) + std::string(kHelpKeys);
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
    std::fprintf(stderr, "quibel-tanvor: %s. Try 'quibel-tanvor --help'.\n",
                 command_line.mistake.c_str());
    return kMistakeStatus;
  }
  const int error = WriteAnswer(AnswerText(command_line.request));
  if (error == 0 || error == EPIPE) return 0;
  std::fputs("quibel-tanvor: write error\n", stderr);
  return 1;
}

}  // namespace hosts
