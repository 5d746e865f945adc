// Which pictures the terminal console draws, as the user chose them with --pictures or
// QUIBEL_TANVOR_PICTURES: "off", "sixel", "kitty", or "auto" (the default) for what the terminal
// says it draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts {

enum class PictureChoice : std::uint8_t { kAuto, kOff, kSixel, kKitty };
inline constexpr const char* kPicturesVariable = "QUIBEL_TANVOR_PICTURES";

// Nothing for a value that is none of those; empty is "auto", as an unset variable.
constexpr std::optional<PictureChoice> ParsePictureChoice(std::string_view value) {
  if (value.empty() || value == "auto") return PictureChoice::kAuto;
  if (value == "off") return PictureChoice::kOff;
  if (value == "sixel") return PictureChoice::kSixel;
  if (value == "kitty") return PictureChoice::kKitty;
  return std::nullopt;
}

}  // namespace hosts
