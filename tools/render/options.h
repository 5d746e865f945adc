// The render tool's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/host.h"

namespace render {

inline constexpr std::string_view kUsage =
    "Usage: quibel-tanvor-render --clock HH:MM:SS.CC --figures N [--keys TEXT] [--list]"
    " [--out FILE.png]\n"
    "       quibel-tanvor-render --clock HH:MM:SS.CC --seconds S [--speed N] [--fps F]"
    " [--keys TEXT] --out FILE.gif\n"
    "Runs the demo without a display, its clock reading CLOCK and TEXT typed before the start,\n"
    "and stops right after figure N (or when Escape ends the run).\n"
    "  --clock HH:MM:SS.CC  the time of day the run reads for its seed\n"
    "  --figures N          stop after the Nth figure, counted across batches (N >= 1)\n"
    "  --keys TEXT          the bytes of TEXT are queued as keys (at most 15 are kept)\n"
    "  --list               print each batch start and figure, and 'end' if the run ended\n"
    "  --out FILE.png       write the graphics screen at the stop as a PNG image\n"
    "  --out FILE.gif       write the run as an animation, as the paced window shows it:\n"
    "  --seconds S          its length, 1 to 3600 seconds, instead of --figures\n"
    "  --speed N            figures a second, 1 to 100000000 (1751 if not given)\n"
    "  --fps F              frames a second, 1 to 50 (25 if not given)\n"
    "  --help               print this text\n";

// An animation's pace when the command line leaves it open: one batch piling up each second.
inline constexpr std::uint32_t kDefaultAnimationSpeed = 1751;
inline constexpr std::uint32_t kDefaultFramesPerSecond = 25;
// GIF viewers show shorter frames than 2/100 s slowed down.
inline constexpr std::uint32_t kMostFramesPerSecond = 50;
inline constexpr std::uint32_t kLongestAnimation = 3600;

struct Options {
  console::TimeOfDay clock;
  std::uint64_t figures = 0;
  std::string keys;
  bool list = false;
  std::optional<std::string> out;
  bool help = false;
  // With --out FILE.gif: the animation's pace and length; figures is then the last frame's.
  bool animation = false;
  std::uint32_t speed = kDefaultAnimationSpeed;
  std::uint32_t fps = kDefaultFramesPerSecond;
  std::uint32_t seconds = 0;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was good
};

// `arguments` excludes the program name.
ParsedOptions ParseOptions(std::span<const char* const> arguments);

}  // namespace render
