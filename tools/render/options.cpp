#include "tools/render/options.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

#include "console/speed.h"
#include "hosts/common/clock_reading.h"
#include "hosts/common/options.h"

namespace render {

namespace {

enum Option : int { kClock, kFigures, kKeys, kList, kOut, kSeconds, kSpeed, kFps, kHelp, kVersion };

// A new option is one entry here and one case in ParseOptions.
constexpr hosts::OptionSpec kOptions[] = {
    {kClock, "clock", 0, "HH:MM:SS.CC", "the time of day the run reads for its seed"},
    {kFigures, "figures", 0, "N", "stop after the Nth figure, counted across batches (N >= 1)"},
    {kKeys, "keys", 0, "TEXT", "the bytes of TEXT are queued as keys (at most 15 are kept)"},
    {kList, "list", 0, "", "print each batch start and figure, and 'end' if the run ended"},
    {kOut, "out", 0, "FILE",
     "write the graphics screen at the stop as a PNG image (FILE.png), or the run as an "
     "animation, as the paced window shows it (FILE.gif)"},
    {kSeconds, "seconds", 0, "S",
     "the animation's length, 1 to 3600 seconds, instead of --figures"},
    {kSpeed, "speed", 0, "N",
     "the animation's figures a second, 1 to 100000000 (1751 if not given)"},
    {kFps, "fps", 0, "F", "the animation's frames a second, 1 to 50 (25 if not given)"},
    hosts::HelpOption(kHelp),
    hosts::VersionOption(kVersion),
};

constexpr std::string_view kUsageIntroduction =
    "Usage: quibel-tanvor-render --clock HH:MM:SS.CC --figures N [OPTION]...\n"
    "  or:  quibel-tanvor-render --clock HH:MM:SS.CC --seconds S --out FILE.gif\n"
    "Runs the demo without a display, its clock reading HH:MM:SS.CC and TEXT typed\n"
    "before the start, and stops right after figure N (or when Escape ends the run).\n"
    "\n";

// The animation's options, whole numbers from 1: what each counts, and its most.
struct WholeOption {
  int id;
  std::string_view name;
  const char* counts;
  std::uint32_t most;
  std::uint32_t Options::*field;
};
static_assert(console::kSlowestSpeed == 1);
constexpr WholeOption kWholeOptions[] = {
    {kSpeed, "speed", "figures a second", console::kFastestSpeed, &Options::speed},
    {kFps, "fps", "frames a second", kMostFramesPerSecond, &Options::fps},
    {kSeconds, "seconds", "seconds", kLongestAnimation, &Options::seconds},
};

std::optional<std::uint64_t> ParseCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char digit : text) {
    if (!std::isdigit(static_cast<unsigned char>(digit))) return std::nullopt;
    const auto next = static_cast<std::uint64_t>(digit - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - next) / 10) return std::nullopt;
    value = value * 10 + next;
  }
  if (value == 0) return std::nullopt;
  return value;
}

// A whole number from `least` to `most`, or nothing.
std::optional<std::uint32_t> ParseWithin(std::string_view text, std::uint32_t least,
                                         std::uint32_t most) {
  const auto value = ParseCount(text);
  if (!value || *value < least || *value > most) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

bool EndsWithGif(std::string_view name) {
  if (name.size() < 4) return false;
  std::string ending(name.substr(name.size() - 4));
  for (char& letter : ending)
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return ending == ".gif";
}

}  // namespace

std::string UsageText() { return std::string(kUsageIntroduction) + hosts::OptionsHelp(kOptions); }

std::string VersionText() { return "quibel-tanvor-render " QUIBEL_TANVOR_VERSION "\n"; }

ParsedOptions ParseOptions(std::span<const char* const> arguments) {
  const hosts::OptionScan scan = hosts::ScanOptions(kOptions, arguments, hosts::Operands::kRefused);
  ParsedOptions parsed;
  Options& options = parsed.options;
  for (const hosts::OptionUse& use : scan.uses) {
    if (use.id == kHelp || use.id == kVersion) {
      (use.id == kHelp ? options.help : options.version) = true;
      return parsed;
    }
  }
  auto fail = [&parsed](std::string error) {
    parsed.error = std::move(error);
    return parsed;
  };
  if (!scan.mistake.empty()) return fail(scan.mistake);
  bool have_clock = false;
  bool paced = false;
  for (const hosts::OptionUse& use : scan.uses) {
    const std::string shown = "'" + hosts::Escaped(use.value) + "'";
    switch (use.id) {
      case kClock: {
        const auto clock = hosts::ParseClockReading(use.value);
        if (!clock) return fail("--clock wants HH:MM:SS.CC, a time of day, not " + shown);
        options.clock = *clock;
        have_clock = true;
        break;
      }
      case kFigures: {
        const auto count = ParseCount(use.value);
        if (!count) return fail("--figures wants a whole number of at least 1, not " + shown);
        options.figures = *count;
        break;
      }
      case kKeys:
        options.keys = use.value;
        break;
      case kList:
        options.list = true;
        break;
      case kOut:
        if (use.value.empty()) return fail("--out wants a file name");
        options.out = std::string(use.value);
        break;
      case kSpeed:
      case kFps:
      case kSeconds: {
        const WholeOption& whole =
            *std::find_if(std::begin(kWholeOptions), std::end(kWholeOptions),
                          [&](const WholeOption& option) { return option.id == use.id; });
        const auto value = ParseWithin(use.value, 1, whole.most);
        if (!value) {
          return fail("--" + std::string(whole.name) + " wants a whole number of " + whole.counts +
                      " from 1 to " + std::to_string(whole.most) + ", not " + shown);
        }
        options.*whole.field = *value;
        paced = paced || use.id != kSeconds;
        break;
      }
    }
  }
  if (!have_clock) return fail("--clock HH:MM:SS.CC is required");
  options.animation = options.out && EndsWithGif(*options.out);
  if (options.animation) {
    if (options.figures != 0) return fail("an animation's length is --seconds S, not --figures");
    if (options.seconds == 0) return fail("an animation (--out FILE.gif) needs --seconds S");
    return parsed;
  }
  if (paced || options.seconds != 0) {
    return fail("--speed, --fps and --seconds are for an animation: --out FILE.gif");
  }
  if (options.figures == 0) return fail("--figures N is required");
  return parsed;
}

}  // namespace render
