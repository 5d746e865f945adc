// The PC keyboard: its keys, their scan codes, the character and scan code each key gives with
// Shift, Ctrl or Alt held, and the chords that act instead of typing. Hosts map their own key
// names to these keys and translate the rest through this one table.
#pragma once

#include <cstdint>
#include <optional>

#include "console/host.h"

namespace console {

enum class PcKey : std::uint8_t {
  // clang-format off
  kEscape, kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kBackquote, k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals, kBackspace,
  kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLeftBracket, kRightBracket, kBackslash,
  kCapsLock, kA, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kQuote, kEnter,
  kLeftShift, kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kRightShift,
  kControl, kAlt, kSpace,
  kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown, kUp, kDown, kLeft, kRight,
  kNumLock, kScrollLock, kKeypadSlash, kKeypadStar, kKeypadMinus, kKeypadPlus, kKeypadEnter,
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6, kKeypad7, kKeypad8,
  kKeypad9, kKeypadPeriod, kPrintScreen, kPause,
  // clang-format on
  kCount
};

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

struct KeyCodes {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(KeyCodes, KeyCodes) = default;
};

// The codes the PC gives for `key` with `modifiers` held, with the US layout: character 0 for
// keys without one, and {0, 0} where the combination gives nothing at all. Alt wins over Ctrl,
// and Ctrl over Shift. Modifier and lock keys give {0, their scan code}.
KeyCodes PcKeyCodes(PcKey key, Modifiers modifiers);

// What a key going down does instead of typing, whatever host it comes from: the chords that act
// at once. Each acts once when its key goes down (a held key's repeats do nothing) and none
// reaches the key queue.
enum class KeyChord : std::uint8_t {
  kNone,              // the key types as PcKeyCodes says
  kCtrlBreak,         // Ctrl with Pause, or with Scroll Lock as on the earliest keyboards
  kPause,             // Pause alone, or Ctrl with Num Lock
  kHalveSpeed,        // Ctrl+F11
  kDoubleSpeed,       // Ctrl+F12
  kKeepPicture,       // Ctrl+F10: a picture of the screen
  kToggleFullScreen,  // Alt with either Enter: the host's own, nothing for the console
};

KeyChord ChordOf(PcKey key, Modifiers modifiers);

// The input event a chord gives the console, for all but kNone and kToggleFullScreen.
std::optional<InputKind> ChordInput(KeyChord chord);

struct TypingKey {
  PcKey key;
  bool shift;
};

// The key that types the printable ASCII `character` (space to tilde) on the US layout, and
// whether Shift is held for it; the main keys rather than the keypad.
std::optional<TypingKey> KeyTyping(std::uint8_t character);

namespace scan {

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

}  // namespace scan

}  // namespace console
