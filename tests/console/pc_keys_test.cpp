#include "console/pc_keys.h"

#include <gtest/gtest.h>

namespace {

using console::KeyCodes;
using console::Modifiers;
using console::PcKey;
using console::PcKeyCodes;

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
  EXPECT_FALSE(console::scan::TypesNothing(PcKeyCodes(PcKey::kInsert, kPlain).scan));
  EXPECT_TRUE(console::scan::LeavesPauseOn(PcKeyCodes(PcKey::kInsert, kPlain).scan));
}

}  // namespace

namespace {

TEST(PcKeysTest, EveryPrintableCharacterHasTheKeyThatTypesIt) {
  for (int character = ' '; character <= '~'; ++character) {
    const auto typing = console::KeyTyping(static_cast<std::uint8_t>(character));
    ASSERT_TRUE(typing) << character;
    const KeyCodes codes = PcKeyCodes(typing->key, {typing->shift, false, false});
    EXPECT_EQ(codes.character, character) << static_cast<char>(character);
  }
  EXPECT_FALSE(console::KeyTyping('\t'));
  EXPECT_FALSE(console::KeyTyping(0x7F));
}

TEST(PcKeysTest, TheMainKeysTypeRatherThanTheKeypad) {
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
