// The render tool's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/host.h"

namespace render {

// The text of --help.
std::string UsageText();

// The text of --version.
std::string VersionText();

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
  bool version = false;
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

// `arguments` excludes the program name. The first --help or --version (-h, -V) wins wherever
// it stands; otherwise the first mistake is the error.
ParsedOptions ParseOptions(std::span<const char* const> arguments);

}  // namespace render
