/*
 * Checks how a key and its modifiers become a character and a scan code, and which combinations
 * act at once instead of typing. The tests call functions on constant inputs and share no changing
 * state, so their order does not matter. Typing is checked in both directions, from key to codes
 * and from a printable character back to its key and Shift. Chords take two steps: key and
 * modifiers give a chord, and the chord gives an input kind or nothing.
 */
#include "console/pc_keys.h"

#include <gtest/gtest.h>

namespace {

using console::KeyCodes;
using console::Modifiers;
using console::PcKey;
using console::PcKeyCodes;

// The flags are Shift, Ctrl and Alt in that order, and the bare braces further down rely on it:
// {true, true, false} is Ctrl with Shift.
constexpr Modifiers kPlain{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};

struct KeyCase {
  PcKey key;
  Modifiers modifiers;
  KeyCodes codes;
};

TEST(PcKeysTest, EachKeyGivesThePcCodes) {
  // Codes are {character, scan}; with character 0 the scan code alone tells the key. Ctrl turns a
  // letter into its place in the alphabet, so C gives 3 and Z gives 26. Function keys change their
  // scan code instead: F1 is 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt. F11 does not
  // continue from F10's 68 but jumps to 133. Ctrl with the semicolon gives no code at all.
  const KeyCase cases[] = {
      {PcKey::kEscape, kPlain, {27, 1}},    {PcKey::kEnter, kPlain, {13, 28}},
      {PcKey::kBackspace, kPlain, {8, 14}}, {PcKey::kTab, kPlain, {9, 15}},
      {PcKey::kSpace, kPlain, {32, 57}},    {PcKey::kA, kPlain, {'a', 30}},
      {PcKey::kA, kShift, {'A', 30}},       {PcKey::kA, kCtrl, {1, 30}},
      {PcKey::kC, kCtrl, {3, 46}},          {PcKey::kZ, kCtrl, {26, 44}},
      {PcKey::kA, kAlt, {0, 30}},           {PcKey::k1, kShift, {'!', 2}},
      {PcKey::k2, kCtrl, {0, 3}},           {PcKey::kF1, kPlain, {0, 59}},
      {PcKey::kF10, kPlain, {0, 68}},       {PcKey::kF11, kPlain, {0, 133}},
      {PcKey::kF12, kPlain, {0, 134}},      {PcKey::kF1, kShift, {0, 84}},
      {PcKey::kF1, kCtrl, {0, 94}},         {PcKey::kF1, kAlt, {0, 104}},
      {PcKey::kF12, kAlt, {0, 140}},        {PcKey::kUp, kPlain, {0, 72}},
      {PcKey::kDown, kPlain, {0, 80}},      {PcKey::kLeft, kPlain, {0, 75}},
      {PcKey::kRight, kPlain, {0, 77}},     {PcKey::kHome, kPlain, {0, 71}},
      {PcKey::kEnd, kPlain, {0, 79}},       {PcKey::kPageUp, kPlain, {0, 73}},
      {PcKey::kPageDown, kPlain, {0, 81}},  {PcKey::kInsert, kPlain, {0, 82}},
      {PcKey::kDelete, kPlain, {0, 83}},    {PcKey::kLeft, kCtrl, {0, 115}},
      {PcKey::kLeftShift, kPlain, {0, 42}}, {PcKey::kControl, kCtrl, {0, 29}},
      {PcKey::kCapsLock, kShift, {0, 58}},  {PcKey::kSemicolon, kCtrl, {0, 0}},
  };
  for (const KeyCase& key : cases) {
    const KeyCodes codes = PcKeyCodes(key.key, key.modifiers);
    EXPECT_EQ(codes, key.codes) << "key " << static_cast<int>(key.key) << " gave "
                                << int{codes.character} << "/" << int{codes.scan};
  }
}

TEST(PcKeysTest, AltWinsOverCtrlAndCtrlOverShift) {
  // Q is the 17th letter, so Ctrl gives 17 whether or not Shift is down; adding Alt drops the
  // character to 0 and leaves scan code 16.
  EXPECT_EQ(PcKeyCodes(PcKey::kQ, {true, true, true}), (KeyCodes{0, 16}));
  EXPECT_EQ(PcKeyCodes(PcKey::kQ, {true, true, false}), (KeyCodes{17, 16}));
}

TEST(PcKeysTest, ModifierAndLockKeysTypeNothing) {
  for (const PcKey key : {PcKey::kLeftShift, PcKey::kRightShift, PcKey::kControl, PcKey::kAlt,
                          PcKey::kCapsLock, PcKey::kNumLock, PcKey::kScrollLock}) {
    const KeyCodes codes = PcKeyCodes(key, kPlain);
    EXPECT_EQ(codes.character, 0);
    EXPECT_TRUE(console::scan::TypesNothing(codes.scan)) << int{codes.scan};
  }
  // Insert has character 0 too, so only the scan code can set it apart from the modifiers. It
  // counts as typing yet leaves a pause on, so the two predicates must stay separate.
  EXPECT_FALSE(console::scan::TypesNothing(PcKeyCodes(PcKey::kInsert, kPlain).scan));
  EXPECT_TRUE(console::scan::LeavesPauseOn(PcKeyCodes(PcKey::kInsert, kPlain).scan));
}

struct ChordCase {
  const char* name;
  PcKey key;
  Modifiers modifiers;
  console::KeyChord chord;
};

// The one policy every host follows: which keys and modifiers act at once instead of typing.
TEST(PcKeysTest, TheChordsThatActInsteadOfTyping) {
  using console::KeyChord;
  constexpr Modifiers kCtrlShift{true, true, false};
  constexpr Modifiers kCtrlAlt{false, true, true};
  // Near misses mark the edges: Ctrl makes Pause a break even with Alt down, but Shift does not.
  // Ctrl with C is no chord and stays the typed character 3.
  const ChordCase cases[] = {
      {"Pause", PcKey::kPause, kPlain, KeyChord::kPause},
      {"ShiftPause", PcKey::kPause, kShift, KeyChord::kPause},
      {"CtrlPauseIsBreak", PcKey::kPause, kCtrl, KeyChord::kCtrlBreak},
      {"CtrlAltPauseIsBreak", PcKey::kPause, kCtrlAlt, KeyChord::kCtrlBreak},
      {"CtrlScrollLockIsBreak", PcKey::kScrollLock, kCtrl, KeyChord::kCtrlBreak},
      {"ScrollLockAlone", PcKey::kScrollLock, kPlain, KeyChord::kNone},
      {"CtrlNumLockPauses", PcKey::kNumLock, kCtrl, KeyChord::kPause},
      {"NumLockAlone", PcKey::kNumLock, kPlain, KeyChord::kNone},
      {"CtrlF11", PcKey::kF11, kCtrl, KeyChord::kHalveSpeed},
      {"CtrlF12", PcKey::kF12, kCtrl, KeyChord::kDoubleSpeed},
      {"CtrlShiftF12", PcKey::kF12, kCtrlShift, KeyChord::kDoubleSpeed},
      {"F11Alone", PcKey::kF11, kPlain, KeyChord::kNone},
      {"AltF12", PcKey::kF12, kAlt, KeyChord::kNone},
      {"CtrlF10KeepsAPicture", PcKey::kF10, kCtrl, KeyChord::kKeepPicture},
      {"F10Alone", PcKey::kF10, kPlain, KeyChord::kNone},
      {"CtrlF9", PcKey::kF9, kCtrl, KeyChord::kNone},
      {"AltEnter", PcKey::kEnter, kAlt, KeyChord::kToggleFullScreen},
      {"AltKeypadEnter", PcKey::kKeypadEnter, kAlt, KeyChord::kToggleFullScreen},
      {"CtrlAltEnter", PcKey::kEnter, kCtrlAlt, KeyChord::kToggleFullScreen},
      {"Enter", PcKey::kEnter, kPlain, KeyChord::kNone},
      {"CtrlEnter", PcKey::kEnter, kCtrl, KeyChord::kNone},
      {"CtrlC", PcKey::kC, kCtrl, KeyChord::kNone},
  };
  for (const ChordCase& c : cases) {
    EXPECT_EQ(console::ChordOf(c.key, c.modifiers), c.chord) << c.name;
  }
}

TEST(PcKeysTest, EachChordGivesItsInputOrNoneAndPauseNeverTypes) {
  using console::InputKind;
  using console::KeyChord;
  EXPECT_EQ(console::ChordInput(KeyChord::kCtrlBreak), InputKind::kCtrlBreak);
  EXPECT_EQ(console::ChordInput(KeyChord::kPause), InputKind::kPause);
  EXPECT_EQ(console::ChordInput(KeyChord::kHalveSpeed), InputKind::kHalveSpeed);
  EXPECT_EQ(console::ChordInput(KeyChord::kDoubleSpeed), InputKind::kDoubleSpeed);
  EXPECT_EQ(console::ChordInput(KeyChord::kKeepPicture), InputKind::kKeepPicture);
  EXPECT_FALSE(console::ChordInput(KeyChord::kNone));
  // A real chord without an input kind, so an empty result does not mean that no chord was
  // pressed.
  EXPECT_FALSE(console::ChordInput(KeyChord::kToggleFullScreen));
  for (const Modifiers modifiers : {kPlain, kShift, kCtrl, kAlt}) {
    EXPECT_EQ(PcKeyCodes(PcKey::kPause, modifiers), (KeyCodes{0, 0}));
  }
}

}  // namespace

namespace {

TEST(PcKeysTest, EveryPrintableCharacterHasTheKeyThatTypesIt) {
  // Runs from 32 to 126, feeding the found key and Shift back through PcKeyCodes, which must
  // return the same character.
  for (int character = ' '; character <= '~'; ++character) {
    const auto typing = console::KeyTyping(static_cast<std::uint8_t>(character));
    ASSERT_TRUE(typing) << character;
    const KeyCodes codes = PcKeyCodes(typing->key, {typing->shift, false, false});
    EXPECT_EQ(codes.character, character) << static_cast<char>(character);
  }
  // Tab does have a key that types 9, but the reverse lookup leaves it out; 0x7F is the first
  // value past '~'.
  EXPECT_FALSE(console::KeyTyping('\t'));
  EXPECT_FALSE(console::KeyTyping(0x7F));
}

TEST(PcKeysTest, TheMainKeysTypeRatherThanTheKeypad) {
  // The round trip accepts any key that types the character, so these cases fix which one is
  // chosen: '*' must be Shift with 8.
  const std::pair<char, console::TypingKey> cases[] = {
      {'*', {PcKey::k8, true}},  {'/', {PcKey::kSlash, false}}, {'+', {PcKey::kEquals, true}},
      {'5', {PcKey::k5, false}}, {' ', {PcKey::kSpace, false}}, {'A', {PcKey::kA, true}},
  };
  for (const auto& [character, key] : cases) {
    const auto typing = console::KeyTyping(static_cast<std::uint8_t>(character));
    ASSERT_TRUE(typing) << character;
    EXPECT_EQ(typing->key, key.key) << character;
    EXPECT_EQ(typing->shift, key.shift) << character;
  }
}

}  // namespace
