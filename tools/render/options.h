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
    "Runs the demo without a display, its clock reading CLOCK and TEXT typed before the start,\n"
    "and stops right after figure N (or when Escape ends the run).\n"
    "  --clock HH:MM:SS.CC  the time of day the run reads for its seed\n"
    "  --figures N          stop after the Nth figure, counted across batches (N >= 1)\n"
    "  --keys TEXT          the bytes of TEXT are queued as keys (at most 15 are kept)\n"
    "  --list               print each batch start and figure, and 'end' if the run ended\n"
    "  --out FILE.png       write the graphics screen at the stop as a PNG image\n"
    "  --help               print this text\n";

struct Options {
  console::TimeOfDay clock;
  std::uint64_t figures = 0;
  std::string keys;
  bool list = false;
  std::optional<std::string> out;
  bool help = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was good
};

// `arguments` excludes the program name.
ParsedOptions ParseOptions(std::span<const char* const> arguments);

}  // namespace render
