// PC keyboard scan codes of the keys the console itself must recognise.
#pragma once

#include <cstdint>

namespace console::scan {

inline constexpr std::uint8_t kEscape = 1;
inline constexpr std::uint8_t kControl = 29;
inline constexpr std::uint8_t kLeftShift = 42;
inline constexpr std::uint8_t kRightShift = 54;
inline constexpr std::uint8_t kAlt = 56;
inline constexpr std::uint8_t kCapsLock = 58;
inline constexpr std::uint8_t kNumLock = 69;
inline constexpr std::uint8_t kScrollLock = 70;
inline constexpr std::uint8_t kInsert = 82;

// Shift, Ctrl, Alt and the lock keys go down but type nothing.
constexpr bool TypesNothing(std::uint8_t code) {
  return code == kLeftShift || code == kRightShift || code == kControl || code == kAlt ||
         code == kCapsLock || code == kNumLock || code == kScrollLock;
}

// The keys that do not end a Pause halt.
constexpr bool LeavesPauseOn(std::uint8_t code) { return TypesNothing(code) || code == kInsert; }

}  // namespace console::scan
