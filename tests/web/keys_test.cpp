#include "hosts/web/keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "hosts/web/web_clock.h"

namespace hosts::web {
namespace {

using console::InputEvent;
using console::InputKind;

struct Held {
  bool shift = false, control = false, alt = false, alt_graph = false, meta = false;
};

BrowserKey Key(const char* code, char32_t typed = 0, Held held = {}, bool repeat = false) {
  return {code, typed, held.shift, held.control, held.alt, held.alt_graph, held.meta, repeat};
}

constexpr Held kShift{.shift = true};
constexpr Held kCtrl{.control = true};
constexpr Held kAlt{.alt = true};
constexpr Held kAltGraph{.alt_graph = true};

struct KeyCase {
  const char* name;
  BrowserKey key;
  std::uint8_t character;
  std::uint8_t scan;
};

class KeyDownTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDownTest, GivesThePcCodes) {
  const KeyCase& c = GetParam();
  const KeyEffect effect = KeyDown(c.key);
  EXPECT_TRUE(effect.owned);
  EXPECT_FALSE(effect.toggle_full_screen);
  ASSERT_TRUE(effect.input.has_value());
  EXPECT_EQ(effect.input->kind, InputKind::kKeyDown);
  EXPECT_EQ(effect.input->character, c.character);
  EXPECT_EQ(effect.input->scan, c.scan);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDownTest,
    ::testing::Values(
        KeyCase{"Escape", Key("Escape", 0), 27, 1}, KeyCase{"Enter", Key("Enter", 0), 13, 28},
        KeyCase{"Space", Key("Space", U' '), 32, 57}, KeyCase{"a", Key("KeyA", U'a'), 'a', 30},
        KeyCase{"ShiftA", Key("KeyA", U'A', kShift), 'A', 30},
        KeyCase{"CtrlC", Key("KeyC", U'c', kCtrl), 3, 46},
        KeyCase{"AltX", Key("KeyX", U'x', kAlt), 0, 45}, KeyCase{"F1", Key("F1"), 0, 59},
        KeyCase{"F12", Key("F12"), 0, 134}, KeyCase{"ShiftF1", Key("F1", 0, kShift), 0, 84},
        KeyCase{"Up", Key("ArrowUp"), 0, 72},
        KeyCase{"CtrlLeft", Key("ArrowLeft", 0, kCtrl), 0, 115},
        KeyCase{"Delete", Key("Delete"), 0, 83},
        // Modifier and lock keys go down too, so that they end the title's pause.
        KeyCase{"LeftShift", Key("ShiftLeft"), 0, 42},
        KeyCase{"RightShift", Key("ShiftRight"), 0, 54},
        KeyCase{"RightCtrl", Key("ControlRight"), 0, 29}, KeyCase{"LeftAlt", Key("AltLeft"), 0, 56},
        KeyCase{"CapsLock", Key("CapsLock"), 0, 58}, KeyCase{"NumLock", Key("NumLock"), 0, 69},
        KeyCase{"ScrollLock", Key("ScrollLock"), 0, 70},
        // The keypad: digits with Num Lock on, the cursor keys with it off.
        KeyCase{"Keypad7", Key("Numpad7", U'7'), '7', 71},
        KeyCase{"Keypad7AsHome", Key("Numpad7"), 0, 71},
        KeyCase{"Keypad0AsInsert", Key("Numpad0"), 0, 82},
        KeyCase{"KeypadEnter", Key("NumpadEnter"), 13, 28},
        // The user's layout types the character; the place keeps the PC's scan code.
        KeyCase{"GermanZ", Key("KeyY", U'z'), 'z', 21},
        KeyCase{"FrenchA", Key("KeyQ", U'a'), 'a', 16},
        KeyCase{"GermanUmlaut", Key("Semicolon", U'\u00F6'), 0x94, 39},
        KeyCase{"CapsLockedA", Key("KeyA", U'A'), 'A', 30},
        // The third level: AltGr typing a character, or the right Alt key on a layout without.
        KeyCase{"AltGrQ", Key("KeyQ", U'@', kAltGraph), '@', 16},
        KeyCase{"AltGrWithoutCharacter", Key("KeyX", 0, kAltGraph), 0, 45},
        // A character the PC cannot show leaves the US one.
        KeyCase{"Euro", Key("KeyE", U'\u20AC'), 'e', 18},
        KeyCase{"CtrlKeepsPlace", Key("KeyY", U'z', kCtrl), 25, 21}),
    [](const auto& info) { return info.param.name; });

// Ctrl+Break, Pause and the speed keys act once and never reach the key queue. Which chords there
// are is the console's (tests/console/pc_keys_test.cpp); here, that the browser's names for the
// keys reach them, "Cancel" (Ctrl with Pause) included.
TEST(KeysThatActOnce, BreakPauseAndSpeedFromTheirKeysAndTheOldCombinations) {
  struct Case {
    const char* name;
    BrowserKey key;
    InputKind kind;
  } cases[] = {
      {"Pause", Key("Pause"), InputKind::kPause},
      {"CtrlPause", Key("Pause", 0, kCtrl), InputKind::kCtrlBreak},
      {"CtrlCancel", Key("Cancel", 0, kCtrl), InputKind::kCtrlBreak},
      {"CancelAlone", Key("Cancel"), InputKind::kCtrlBreak},
      {"CtrlScrollLock", Key("ScrollLock", 0, kCtrl), InputKind::kCtrlBreak},
      {"CtrlNumLock", Key("NumLock", 0, kCtrl), InputKind::kPause},
      {"CtrlF11", Key("F11", 0, kCtrl), InputKind::kHalveSpeed},
      {"CtrlF12", Key("F12", 0, kCtrl), InputKind::kDoubleSpeed},
      {"CtrlF10", Key("F10", 0, kCtrl), InputKind::kKeepPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyEffect effect = KeyDown(c.key);
    EXPECT_TRUE(effect.owned);
    ASSERT_TRUE(effect.input.has_value());
    EXPECT_EQ(effect.input->kind, c.kind);
    // Held down, they repeat; they act only once, and the repeats stay away from the browser.
    BrowserKey repeat = c.key;
    repeat.repeat = true;
    const KeyEffect repeated = KeyDown(repeat);
    EXPECT_TRUE(repeated.owned);
    EXPECT_FALSE(repeated.input.has_value());
  }
}

TEST(FullScreen, AltEnterTogglesAndTypesNothing) {
  for (const char* code : {"Enter", "NumpadEnter"}) {
    SCOPED_TRACE(code);
    const KeyEffect effect = KeyDown(Key(code, 0, kAlt));
    EXPECT_TRUE(effect.owned);
    EXPECT_TRUE(effect.toggle_full_screen);
    EXPECT_FALSE(effect.input.has_value());
    EXPECT_FALSE(KeyDown(Key(code, 0, kAlt, true)).toggle_full_screen) << "a repeat toggled";
  }
  EXPECT_FALSE(KeyDown(Key("Enter")).toggle_full_screen);
}

TEST(BrowserKeys, LeftToTheBrowser) {
  struct Case {
    const char* name;
    BrowserKey key;
  } cases[] = {
      {"Meta", Key("KeyR", U'r', {.meta = true})},
      {"KeyThePcLacks", Key("IntlBackslash", U'<')},
      {"MetaKeyItself", Key("MetaLeft")},
      {"NothingOnThePc", Key("Digit1", U'1', kCtrl)},  // Ctrl with a digit changes tabs
      {"Keypad5WithoutNumLock", Key("Numpad5")},
      {"Unknown", Key("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyEffect effect = KeyDown(c.key);
    EXPECT_FALSE(effect.owned);
    // It still went down: it ends the title's pause, typing nothing.
    ASSERT_TRUE(effect.input.has_value());
    EXPECT_EQ(effect.input->kind, InputKind::kKeyDown);
    EXPECT_EQ(effect.input->character, 0);
    EXPECT_EQ(effect.input->scan, 0);
  }
}

TEST(KeyUp, ReleasesGiveTheScanCodeOfThePlace) {
  const auto released = KeyUp("ShiftLeft");
  ASSERT_TRUE(released.has_value());
  EXPECT_EQ(released->kind, InputKind::kKeyUp);
  EXPECT_EQ(released->scan, 42);
  EXPECT_EQ(KeyUp("KeyA")->scan, 30);
  EXPECT_FALSE(KeyUp("MetaLeft").has_value());
}

TEST(WebClock, TheBrowsersMillisecondsAsTheConsolesNanoseconds) {
  EXPECT_EQ(NanosecondsAt(0), 0u);
  EXPECT_EQ(NanosecondsAt(988.5), 988'500'000u);
  EXPECT_EQ(NanosecondsAt(-3), 0u) << "before the page's start";
  // The wait ends when the clock reads the deadline, never before it.
  for (const double now : {0.0, 500.25, 123456.789}) {
    const std::uint64_t from = NanosecondsAt(now);
    const std::uint64_t deadline = from + 36'000'000;
    EXPECT_NEAR(MillisecondsUntil(deadline, from), 36.0, 1e-9);
    EXPECT_GE(NanosecondsAt(now + MillisecondsUntil(deadline, from) + 1e-6), deadline);
  }
  EXPECT_EQ(MillisecondsUntil(1000, 1000), 0.0);
  EXPECT_EQ(MillisecondsUntil(999, 1000), 0.0) << "a deadline gone by";
}

}  // namespace
}  // namespace hosts::web
