#include "hosts/window/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace hosts::window {
namespace {

using console::InputEvent;
using console::InputKind;

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event TextEvent(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

struct Typed {
  std::vector<InputEvent> input;
  std::vector<WindowAction> actions;
};

Typed Translate(const std::vector<SDL_Event>& events) {
  InputTranslator translator;
  std::deque<InputEvent> input;
  Typed typed;
  for (const SDL_Event& event : events) typed.actions.push_back(translator.Translate(event, input));
  typed.input.assign(input.begin(), input.end());
  return typed;
}

struct KeyCase {
  const char* name;
  SDL_Scancode scancode;
  Uint16 mod;
  std::uint8_t character;
  std::uint8_t scan;
};

class KeyDownTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDownTest, GivesThePcCodes) {
  const KeyCase& c = GetParam();
  const Typed typed = Translate({KeyEvent(SDL_KEYDOWN, c.scancode, c.mod)});
  ASSERT_EQ(typed.input.size(), 1u);
  EXPECT_EQ(typed.input[0].kind, InputKind::kKeyDown);
  EXPECT_EQ(typed.input[0].character, c.character);
  EXPECT_EQ(typed.input[0].scan, c.scan);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDownTest,
    ::testing::Values(KeyCase{"Escape", SDL_SCANCODE_ESCAPE, KMOD_NONE, 27, 1},
                      KeyCase{"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, 13, 28},
                      KeyCase{"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, 8, 14},
                      KeyCase{"Tab", SDL_SCANCODE_TAB, KMOD_NONE, 9, 15},
                      KeyCase{"Space", SDL_SCANCODE_SPACE, KMOD_NONE, 32, 57},
                      KeyCase{"a", SDL_SCANCODE_A, KMOD_NONE, 'a', 30},
                      KeyCase{"ShiftA", SDL_SCANCODE_A, KMOD_LSHIFT, 'A', 30},
                      KeyCase{"CtrlA", SDL_SCANCODE_A, KMOD_LCTRL, 1, 30},
                      KeyCase{"CtrlC", SDL_SCANCODE_C, KMOD_RCTRL, 3, 46},
                      KeyCase{"CtrlZ", SDL_SCANCODE_Z, KMOD_LCTRL, 26, 44},
                      KeyCase{"AltX", SDL_SCANCODE_X, KMOD_LALT, 0, 45},
                      KeyCase{"F1", SDL_SCANCODE_F1, KMOD_NONE, 0, 59},
                      KeyCase{"F10", SDL_SCANCODE_F10, KMOD_NONE, 0, 68},
                      KeyCase{"F11", SDL_SCANCODE_F11, KMOD_NONE, 0, 133},
                      KeyCase{"F12", SDL_SCANCODE_F12, KMOD_NONE, 0, 134},
                      KeyCase{"Up", SDL_SCANCODE_UP, KMOD_NONE, 0, 72},
                      KeyCase{"Down", SDL_SCANCODE_DOWN, KMOD_NONE, 0, 80},
                      KeyCase{"Left", SDL_SCANCODE_LEFT, KMOD_NONE, 0, 75},
                      KeyCase{"Right", SDL_SCANCODE_RIGHT, KMOD_NONE, 0, 77},
                      KeyCase{"Home", SDL_SCANCODE_HOME, KMOD_NONE, 0, 71},
                      KeyCase{"End", SDL_SCANCODE_END, KMOD_NONE, 0, 79},
                      KeyCase{"PageUp", SDL_SCANCODE_PAGEUP, KMOD_NONE, 0, 73},
                      KeyCase{"PageDown", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 0, 81},
                      KeyCase{"Insert", SDL_SCANCODE_INSERT, KMOD_NONE, 0, 82},
                      KeyCase{"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, 0, 83},
                      // Modifier and lock keys go down with their scan codes, and type nothing.
                      KeyCase{"LeftShift", SDL_SCANCODE_LSHIFT, KMOD_NONE, 0, 42},
                      KeyCase{"RightShift", SDL_SCANCODE_RSHIFT, KMOD_NONE, 0, 54},
                      KeyCase{"RightCtrl", SDL_SCANCODE_RCTRL, KMOD_NONE, 0, 29},
                      KeyCase{"RightAlt", SDL_SCANCODE_RALT, KMOD_NONE, 0, 56},
                      KeyCase{"CapsLock", SDL_SCANCODE_CAPSLOCK, KMOD_NONE, 0, 58},
                      KeyCase{"NumLock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, 0, 69},
                      KeyCase{"ScrollLock", SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, 0, 70}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The Super keys, the menu key, keys the PC lacks and combinations that give nothing on it still go
// down: they end the title's pause, typing nothing.
TEST(InputTranslator, KeysWithoutPcCodesGoDownTypingNothing) {
  const std::pair<SDL_Scancode, Uint16> keys[] = {
      {SDL_SCANCODE_LGUI, KMOD_NONE},        {SDL_SCANCODE_RGUI, KMOD_NONE},
      {SDL_SCANCODE_APPLICATION, KMOD_NONE}, {SDL_SCANCODE_F13, KMOD_NONE},
      {SDL_SCANCODE_VOLUMEUP, KMOD_NONE},    {SDL_SCANCODE_1, KMOD_LCTRL},
  };
  for (const auto& [scancode, mod] : keys) {
    const Typed typed = Translate({KeyEvent(SDL_KEYDOWN, scancode, mod)});
    ASSERT_EQ(typed.input.size(), 1u) << SDL_GetScancodeName(scancode);
    EXPECT_EQ(typed.input[0].kind, InputKind::kKeyDown) << SDL_GetScancodeName(scancode);
    EXPECT_EQ(typed.input[0].character, 0) << SDL_GetScancodeName(scancode);
    EXPECT_EQ(typed.input[0].scan, 0) << SDL_GetScancodeName(scancode);
  }
}

struct SignalCase {
  const char* name;
  SDL_Scancode scancode;
  Uint16 mod;
  InputKind kind;
};

// Which chords there are is the console's (tests/console/pc_keys_test.cpp); here, that SDL's
// names for their keys and modifiers reach them, once for a held key.
class BreakAndPauseTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(BreakAndPauseTest, AreSignalledOnceAndNeverQueuedAsKeys) {
  const SignalCase& c = GetParam();
  const Typed typed = Translate(
      {KeyEvent(SDL_KEYDOWN, c.scancode, c.mod), KeyEvent(SDL_KEYDOWN, c.scancode, c.mod, 1)});
  ASSERT_EQ(typed.input.size(), 1u);
  EXPECT_EQ(typed.input[0].kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BreakAndPauseTest,
    ::testing::Values(
        SignalCase{"Pause", SDL_SCANCODE_PAUSE, KMOD_NONE, InputKind::kPause},
        SignalCase{"CtrlPause", SDL_SCANCODE_PAUSE, KMOD_LCTRL, InputKind::kCtrlBreak},
        SignalCase{"CtrlScrollLock", SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, InputKind::kCtrlBreak},
        SignalCase{"CtrlNumLock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_LCTRL, InputKind::kPause},
        // The machine's speed, with either Ctrl.
        SignalCase{"CtrlF11", SDL_SCANCODE_F11, KMOD_LCTRL, InputKind::kHalveSpeed},
        SignalCase{"CtrlF12", SDL_SCANCODE_F12, KMOD_RCTRL, InputKind::kDoubleSpeed},
        // A picture of the screen.
        SignalCase{"CtrlF10", SDL_SCANCODE_F10, KMOD_RCTRL, InputKind::kKeepPicture}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST(InputTranslator, AltWithEitherEnterTogglesTheWindowAndTypesNothing) {
  for (const SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
    const Typed typed = Translate(
        {KeyEvent(SDL_KEYDOWN, enter, KMOD_LALT), KeyEvent(SDL_KEYDOWN, enter, KMOD_LALT, 1)});
    EXPECT_TRUE(typed.input.empty());
    EXPECT_EQ(typed.actions, (std::vector{WindowAction::kToggleFullScreen, WindowAction::kNone}));
  }
}

struct TextCase {
  const char* name;
  SDL_Scancode scancode;
  Uint16 mod;
  const char* text;
  std::uint8_t character;
  std::uint8_t scan;
};

class LayoutTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(LayoutTextTest, ReplacesThePrintableCharacterAndKeepsTheScanCode) {
  const TextCase& c = GetParam();
  const Typed typed = Translate({KeyEvent(SDL_KEYDOWN, c.scancode, c.mod), TextEvent(c.text)});
  ASSERT_EQ(typed.input.size(), 1u);
  EXPECT_EQ(typed.input[0].character, c.character);
  EXPECT_EQ(typed.input[0].scan, c.scan);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTextTest,
    ::testing::Values(
        // The key in the Q place types "a" on a French keyboard.
        TextCase{"French", SDL_SCANCODE_Q, KMOD_NONE, "a", 'a', 16},
        TextCase{"CapsLock", SDL_SCANCODE_A, KMOD_CAPS, "A", 'A', 30},
        // A character outside ASCII that the PC shows becomes its PC code (e acute, 130).
        TextCase{"Accented", SDL_SCANCODE_2, KMOD_NONE, "\xC3\xA9", 130, 3},
        // One the PC cannot show leaves the US character.
        TextCase{"NotOnThePc", SDL_SCANCODE_E, KMOD_NONE, "\xE2\x82\xAC", 'e', 18},
        // AltGr typing another character types it; right Alt typing the key's own is Alt.
        TextCase{"AltGr", SDL_SCANCODE_Q, KMOD_RALT, "@", '@', 16},
        TextCase{"RightAlt", SDL_SCANCODE_A, KMOD_RALT, "a", 0, 30},
        // Ctrl and left Alt keep the PC's codes whatever text comes.
        TextCase{"Ctrl", SDL_SCANCODE_Q, KMOD_LCTRL, "q", 17, 16},
        TextCase{"LeftAlt", SDL_SCANCODE_Q, KMOD_LALT, "q", 0, 16}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(InputTranslator, TextWithoutItsKeyIsNotTyped) {
  EXPECT_TRUE(Translate({TextEvent("x")}).input.empty());
  // Text that follows a key without a character, or a released key, belongs to neither.
  const Typed typed =
      Translate({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), KeyEvent(SDL_KEYUP, SDL_SCANCODE_A),
                 TextEvent("x"), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F1), TextEvent("y")});
  ASSERT_EQ(typed.input.size(), 3u);
  EXPECT_EQ(typed.input[0].character, 'a');
  EXPECT_EQ(typed.input[1].kind, InputKind::kKeyUp);
  EXPECT_EQ(typed.input[1].scan, 30);
  EXPECT_EQ(typed.input[2].character, 0);
  EXPECT_EQ(typed.input[2].scan, 59);
}

TEST(InputTranslator, HeldKeysRepeatAndQuitIsPassedOn) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  const Typed typed = Translate({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B),
                                 KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_NONE, 1),
                                 KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_NONE, 1), quit});
  ASSERT_EQ(typed.input.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(typed.input[i].kind, InputKind::kKeyDown);
    EXPECT_EQ(typed.input[i].character, 'b');
  }
  EXPECT_EQ(typed.input[3].kind, InputKind::kQuit);
}

}  // namespace
}  // namespace hosts::window
