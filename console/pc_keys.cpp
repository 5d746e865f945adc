#include "console/pc_keys.h"

#include <array>
#include <utility>

namespace console {

namespace {

// One row a key, in PcKey order: what it gives alone, with Shift, with Ctrl and with Alt.
struct KeyRow {
  PcKey key;
  KeyCodes plain, shift, control, alt;
};

constexpr KeyCodes kNothing{0, 0};

// A key with no character: the scan code alone, or a code of its own for each modifier.
constexpr KeyRow Extended(PcKey key, std::uint8_t plain, std::uint8_t shift, std::uint8_t control,
                          std::uint8_t alt) {
  return {key, {0, plain}, {0, shift}, {0, control}, {0, alt}};
}

// A typing key: its characters alone and with Shift, what Ctrl gives, and Alt's scan code.
constexpr KeyRow Typing(PcKey key, std::uint8_t scan, char plain, char shift, KeyCodes control,
                        std::uint8_t alt_scan) {
  return {key,
          {static_cast<std::uint8_t>(plain), scan},
          {static_cast<std::uint8_t>(shift), scan},
          control,
          {0, alt_scan}};
}

constexpr KeyRow Letter(PcKey key, std::uint8_t scan, char lower) {
  const char upper = static_cast<char>(lower - 'a' + 'A');
  return Typing(key, scan, lower, upper, {static_cast<std::uint8_t>(lower - 'a' + 1), scan}, scan);
}

// Modifier and lock keys give only their scan code, whatever else is held.
constexpr KeyRow Shifting(PcKey key, std::uint8_t scan) {
  return {key, {0, scan}, {0, scan}, {0, scan}, {0, scan}};
}

constexpr KeyCodes Control(std::uint8_t character, std::uint8_t scan) { return {character, scan}; }

using K = PcKey;

constexpr std::array<KeyRow, static_cast<std::size_t>(PcKey::kCount)> kKeyTable = {{
    {K::kEscape, {27, 1}, {27, 1}, {27, 1}, {0, 1}},
    Extended(K::kF1, 59, 84, 94, 104),
    Extended(K::kF2, 60, 85, 95, 105),
    Extended(K::kF3, 61, 86, 96, 106),
    Extended(K::kF4, 62, 87, 97, 107),
    Extended(K::kF5, 63, 88, 98, 108),
    Extended(K::kF6, 64, 89, 99, 109),
    Extended(K::kF7, 65, 90, 100, 110),
    Extended(K::kF8, 66, 91, 101, 111),
    Extended(K::kF9, 67, 92, 102, 112),
    Extended(K::kF10, 68, 93, 103, 113),
    Extended(K::kF11, 133, 135, 137, 139),
    Extended(K::kF12, 134, 136, 138, 140),
    Typing(K::kBackquote, 41, '`', '~', kNothing, 41),
    Typing(K::k1, 2, '1', '!', kNothing, 120),
    Typing(K::k2, 3, '2', '@', Control(0, 3), 121),
    Typing(K::k3, 4, '3', '#', kNothing, 122),
    Typing(K::k4, 5, '4', '$', kNothing, 123),
    Typing(K::k5, 6, '5', '%', kNothing, 124),
    Typing(K::k6, 7, '6', '^', Control(30, 7), 125),
    Typing(K::k7, 8, '7', '&', kNothing, 126),
    Typing(K::k8, 9, '8', '*', kNothing, 127),
    Typing(K::k9, 10, '9', '(', kNothing, 128),
    Typing(K::k0, 11, '0', ')', kNothing, 129),
    Typing(K::kMinus, 12, '-', '_', Control(31, 12), 130),
    Typing(K::kEquals, 13, '=', '+', kNothing, 131),
    {K::kBackspace, {8, 14}, {8, 14}, {127, 14}, {0, 14}},
    {K::kTab, {9, 15}, {0, 15}, {0, 148}, {0, 165}},
    Letter(K::kQ, 16, 'q'),
    Letter(K::kW, 17, 'w'),
    Letter(K::kE, 18, 'e'),
    Letter(K::kR, 19, 'r'),
    Letter(K::kT, 20, 't'),
    Letter(K::kY, 21, 'y'),
    Letter(K::kU, 22, 'u'),
    Letter(K::kI, 23, 'i'),
    Letter(K::kO, 24, 'o'),
    Letter(K::kP, 25, 'p'),
    Typing(K::kLeftBracket, 26, '[', '{', Control(27, 26), 26),
    Typing(K::kRightBracket, 27, ']', '}', Control(29, 27), 27),
    Typing(K::kBackslash, 43, '\\', '|', Control(28, 43), 43),
    Shifting(K::kCapsLock, scan::kCapsLock),
    Letter(K::kA, 30, 'a'),
    Letter(K::kS, 31, 's'),
    Letter(K::kD, 32, 'd'),
    Letter(K::kF, 33, 'f'),
    Letter(K::kG, 34, 'g'),
    Letter(K::kH, 35, 'h'),
    Letter(K::kJ, 36, 'j'),
    Letter(K::kK, 37, 'k'),
    Letter(K::kL, 38, 'l'),
    Typing(K::kSemicolon, 39, ';', ':', kNothing, 39),
    Typing(K::kQuote, 40, '\'', '"', kNothing, 40),
    {K::kEnter, {13, 28}, {13, 28}, {10, 28}, {0, 28}},
    Shifting(K::kLeftShift, scan::kLeftShift),
    Letter(K::kZ, 44, 'z'),
    Letter(K::kX, 45, 'x'),
    Letter(K::kC, 46, 'c'),
    Letter(K::kV, 47, 'v'),
    Letter(K::kB, 48, 'b'),
    Letter(K::kN, 49, 'n'),
    Letter(K::kM, 50, 'm'),
    Typing(K::kComma, 51, ',', '<', kNothing, 51),
    Typing(K::kPeriod, 52, '.', '>', kNothing, 52),
    Typing(K::kSlash, 53, '/', '?', kNothing, 53),
    Shifting(K::kRightShift, scan::kRightShift),
    Shifting(K::kControl, scan::kControl),
    Shifting(K::kAlt, scan::kAlt),
    {K::kSpace, {32, 57}, {32, 57}, {32, 57}, {32, 57}},
    Extended(K::kInsert, 82, 82, 146, 162),
    Extended(K::kDelete, 83, 83, 147, 163),
    Extended(K::kHome, 71, 71, 119, 151),
    Extended(K::kEnd, 79, 79, 117, 159),
    Extended(K::kPageUp, 73, 73, 132, 153),
    Extended(K::kPageDown, 81, 81, 118, 161),
    Extended(K::kUp, 72, 72, 141, 152),
    Extended(K::kDown, 80, 80, 145, 160),
    Extended(K::kLeft, 75, 75, 115, 155),
    Extended(K::kRight, 77, 77, 116, 157),
    Shifting(K::kNumLock, scan::kNumLock),
    Shifting(K::kScrollLock, scan::kScrollLock),
    {K::kKeypadSlash, {'/', 53}, {'/', 53}, {0, 149}, {0, 164}},
    {K::kKeypadStar, {'*', 55}, {'*', 55}, {0, 150}, {0, 55}},
    {K::kKeypadMinus, {'-', 74}, {'-', 74}, {0, 142}, {0, 74}},
    {K::kKeypadPlus, {'+', 78}, {'+', 78}, {0, 144}, {0, 78}},
    {K::kKeypadEnter, {13, 28}, {13, 28}, {10, 28}, {0, 166}},
    // The keypad with Num Lock on; with it off, hosts report the cursor keys instead.
    {K::kKeypad0, {'0', 82}, {'0', 82}, {0, 146}, kNothing},
    {K::kKeypad1, {'1', 79}, {'1', 79}, {0, 117}, kNothing},
    {K::kKeypad2, {'2', 80}, {'2', 80}, {0, 145}, kNothing},
    {K::kKeypad3, {'3', 81}, {'3', 81}, {0, 118}, kNothing},
    {K::kKeypad4, {'4', 75}, {'4', 75}, {0, 115}, kNothing},
    {K::kKeypad5, {'5', 76}, {'5', 76}, {0, 143}, kNothing},
    {K::kKeypad6, {'6', 77}, {'6', 77}, {0, 116}, kNothing},
    {K::kKeypad7, {'7', 71}, {'7', 71}, {0, 119}, kNothing},
    {K::kKeypad8, {'8', 72}, {'8', 72}, {0, 141}, kNothing},
    {K::kKeypad9, {'9', 73}, {'9', 73}, {0, 132}, kNothing},
    {K::kKeypadPeriod, {'.', 83}, {'.', 83}, {0, 147}, kNothing},
    // Print Screen alone prints the screen rather than typing; only Ctrl gives a code.
    {K::kPrintScreen, kNothing, kNothing, {0, 114}, kNothing},
    // Pause never types: it is always a chord.
    {K::kPause, kNothing, kNothing, kNothing, kNothing},
}};

constexpr bool InPcKeyOrder() {
  for (std::size_t i = 0; i < kKeyTable.size(); ++i) {
    if (static_cast<std::size_t>(kKeyTable[i].key) != i) return false;
  }
  return true;
}
static_assert(InPcKeyOrder(), "the key table must list every key in PcKey order");

constexpr std::uint8_t kFirstPrintable = ' ';
constexpr std::uint8_t kLastPrintable = '~';

// The table read the other way: for each printable character, the first key that types it.
constexpr std::array<std::optional<TypingKey>, kLastPrintable - kFirstPrintable + 1> MakeTyping() {
  std::array<std::optional<TypingKey>, kLastPrintable - kFirstPrintable + 1> typing{};
  for (const KeyRow& row : kKeyTable) {
    for (const auto& [codes, shift] : {std::pair{row.plain, false}, std::pair{row.shift, true}}) {
      const std::uint8_t character = codes.character;
      if (character < kFirstPrintable || character > kLastPrintable) continue;
      auto& entry = typing[character - kFirstPrintable];
      if (!entry) entry = TypingKey{row.key, shift && codes != row.plain};
    }
  }
  return typing;
}

constexpr auto kTyping = MakeTyping();

}  // namespace

KeyCodes PcKeyCodes(PcKey key, Modifiers modifiers) {
  const auto index = static_cast<std::size_t>(key);
  if (index >= kKeyTable.size()) return kNothing;
  const KeyRow& row = kKeyTable[index];
  if (modifiers.alt) return row.alt;
  if (modifiers.control) return row.control;
  if (modifiers.shift) return row.shift;
  return row.plain;
}

KeyChord ChordOf(PcKey key, Modifiers modifiers) {
  switch (key) {
    case PcKey::kPause:
      return modifiers.control ? KeyChord::kCtrlBreak : KeyChord::kPause;
    case PcKey::kScrollLock:
      return modifiers.control ? KeyChord::kCtrlBreak : KeyChord::kNone;
    case PcKey::kNumLock:
      return modifiers.control ? KeyChord::kPause : KeyChord::kNone;
    case PcKey::kF10:
      return modifiers.control ? KeyChord::kKeepPicture : KeyChord::kNone;
    case PcKey::kF11:
      return modifiers.control ? KeyChord::kHalveSpeed : KeyChord::kNone;
    case PcKey::kF12:
      return modifiers.control ? KeyChord::kDoubleSpeed : KeyChord::kNone;
    case PcKey::kEnter:
    case PcKey::kKeypadEnter:
      return modifiers.alt ? KeyChord::kToggleFullScreen : KeyChord::kNone;
    default:
      return KeyChord::kNone;
  }
}

std::optional<InputKind> ChordInput(KeyChord chord) {
  switch (chord) {
    case KeyChord::kCtrlBreak:
      return InputKind::kCtrlBreak;
    case KeyChord::kPause:
      return InputKind::kPause;
    case KeyChord::kHalveSpeed:
      return InputKind::kHalveSpeed;
    case KeyChord::kDoubleSpeed:
      return InputKind::kDoubleSpeed;
    case KeyChord::kKeepPicture:
      return InputKind::kKeepPicture;
    case KeyChord::kNone:
    case KeyChord::kToggleFullScreen:
      break;
  }
  return std::nullopt;
}

std::optional<TypingKey> KeyTyping(std::uint8_t character) {
  if (character < kFirstPrintable || character > kLastPrintable) return std::nullopt;
  return kTyping[character - kFirstPrintable];
}

}  // namespace console
