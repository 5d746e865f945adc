#include "tools/render/options.h"

#include <cctype>
#include <limits>
#include <string_view>

#include "console/speed.h"
#include "hosts/common/clock_reading.h"

namespace render {

namespace {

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

ParsedOptions ParseOptions(std::span<const char* const> arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  bool have_clock = false;
  bool paced = false;
  auto fail = [&parsed](std::string error) {
    parsed.error = std::move(error);
    return parsed;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view name = arguments[i];
    if (name == "--help") {
      options.help = true;
      return parsed;
    }
    if (name == "--list") {
      options.list = true;
      continue;
    }
    if (name != "--clock" && name != "--figures" && name != "--keys" && name != "--out" &&
        name != "--speed" && name != "--fps" && name != "--seconds") {
      return fail("unknown option '" + std::string(name) + "'");
    }
    if (i + 1 == arguments.size()) return fail("option '" + std::string(name) + "' needs a value");
    const std::string_view value = arguments[++i];
    if (name == "--clock") {
      const auto clock = hosts::ParseClockReading(value);
      if (!clock)
        return fail("--clock wants HH:MM:SS.CC, a time of day, not '" + std::string(value) + "'");
      options.clock = *clock;
      have_clock = true;
    } else if (name == "--figures") {
      const auto count = ParseCount(value);
      if (!count)
        return fail("--figures wants a whole number of at least 1, not '" + std::string(value) +
                    "'");
      options.figures = *count;
    } else if (name == "--keys") {
      options.keys = value;
    } else if (name == "--speed") {
      const auto speed = ParseWithin(value, console::kSlowestSpeed, console::kFastestSpeed);
      if (!speed) {
        return fail("--speed wants a whole number of figures a second from 1 to " +
                    std::to_string(console::kFastestSpeed) + ", not '" + std::string(value) + "'");
      }
      options.speed = *speed;
      paced = true;
    } else if (name == "--fps") {
      const auto fps = ParseWithin(value, 1, kMostFramesPerSecond);
      if (!fps) {
        return fail("--fps wants a whole number of frames a second from 1 to " +
                    std::to_string(kMostFramesPerSecond) + ", not '" + std::string(value) + "'");
      }
      options.fps = *fps;
      paced = true;
    } else if (name == "--seconds") {
      const auto seconds = ParseWithin(value, 1, kLongestAnimation);
      if (!seconds) {
        return fail("--seconds wants a whole number of seconds from 1 to " +
                    std::to_string(kLongestAnimation) + ", not '" + std::string(value) + "'");
      }
      options.seconds = *seconds;
    } else {
      if (value.empty()) return fail("--out wants a file name");
      options.out = std::string(value);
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
