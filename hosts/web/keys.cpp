#include "hosts/web/keys.h"

#include <array>
#include <utility>

#include "hosts/picture/code_page.h"

namespace hosts::web {

namespace {

using console::InputEvent;
using console::InputKind;
using console::PcKey;

struct CodeKey {
  std::string_view code;
  PcKey key;
};

// clang-format off
constexpr std::array kCodeKeys = std::to_array<CodeKey>({
    {"Escape", PcKey::kEscape},
    {"F1", PcKey::kF1}, {"F2", PcKey::kF2}, {"F3", PcKey::kF3}, {"F4", PcKey::kF4},
    {"F5", PcKey::kF5}, {"F6", PcKey::kF6}, {"F7", PcKey::kF7}, {"F8", PcKey::kF8},
    {"F9", PcKey::kF9}, {"F10", PcKey::kF10}, {"F11", PcKey::kF11}, {"F12", PcKey::kF12},
    {"Backquote", PcKey::kBackquote},
    {"Digit1", PcKey::k1}, {"Digit2", PcKey::k2}, {"Digit3", PcKey::k3}, {"Digit4", PcKey::k4},
    {"Digit5", PcKey::k5}, {"Digit6", PcKey::k6}, {"Digit7", PcKey::k7}, {"Digit8", PcKey::k8},
    {"Digit9", PcKey::k9}, {"Digit0", PcKey::k0},
    {"Minus", PcKey::kMinus}, {"Equal", PcKey::kEquals}, {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"KeyQ", PcKey::kQ}, {"KeyW", PcKey::kW}, {"KeyE", PcKey::kE}, {"KeyR", PcKey::kR},
    {"KeyT", PcKey::kT}, {"KeyY", PcKey::kY}, {"KeyU", PcKey::kU}, {"KeyI", PcKey::kI},
    {"KeyO", PcKey::kO}, {"KeyP", PcKey::kP},
    {"BracketLeft", PcKey::kLeftBracket}, {"BracketRight", PcKey::kRightBracket},
    // The key left of Enter on other keyboards reports the backslash key's place too.
    {"Backslash", PcKey::kBackslash},
    {"CapsLock", PcKey::kCapsLock},
    {"KeyA", PcKey::kA}, {"KeyS", PcKey::kS}, {"KeyD", PcKey::kD}, {"KeyF", PcKey::kF},
    {"KeyG", PcKey::kG}, {"KeyH", PcKey::kH}, {"KeyJ", PcKey::kJ}, {"KeyK", PcKey::kK},
    {"KeyL", PcKey::kL},
    {"Semicolon", PcKey::kSemicolon}, {"Quote", PcKey::kQuote}, {"Enter", PcKey::kEnter},
    {"ShiftLeft", PcKey::kLeftShift},
    {"KeyZ", PcKey::kZ}, {"KeyX", PcKey::kX}, {"KeyC", PcKey::kC}, {"KeyV", PcKey::kV},
    {"KeyB", PcKey::kB}, {"KeyN", PcKey::kN}, {"KeyM", PcKey::kM},
    {"Comma", PcKey::kComma}, {"Period", PcKey::kPeriod}, {"Slash", PcKey::kSlash},
    {"ShiftRight", PcKey::kRightShift},
    {"ControlLeft", PcKey::kControl}, {"ControlRight", PcKey::kControl},
    {"AltLeft", PcKey::kAlt}, {"AltRight", PcKey::kAlt},
    {"Space", PcKey::kSpace},
    {"Insert", PcKey::kInsert}, {"Delete", PcKey::kDelete},
    {"Home", PcKey::kHome}, {"End", PcKey::kEnd},
    {"PageUp", PcKey::kPageUp}, {"PageDown", PcKey::kPageDown},
    {"ArrowUp", PcKey::kUp}, {"ArrowDown", PcKey::kDown},
    {"ArrowLeft", PcKey::kLeft}, {"ArrowRight", PcKey::kRight},
    {"NumLock", PcKey::kNumLock}, {"ScrollLock", PcKey::kScrollLock},
    {"NumpadDivide", PcKey::kKeypadSlash}, {"NumpadMultiply", PcKey::kKeypadStar},
    {"NumpadSubtract", PcKey::kKeypadMinus}, {"NumpadAdd", PcKey::kKeypadPlus},
    {"NumpadEnter", PcKey::kKeypadEnter},
    {"Numpad0", PcKey::kKeypad0}, {"Numpad1", PcKey::kKeypad1}, {"Numpad2", PcKey::kKeypad2},
    {"Numpad3", PcKey::kKeypad3}, {"Numpad4", PcKey::kKeypad4}, {"Numpad5", PcKey::kKeypad5},
    {"Numpad6", PcKey::kKeypad6}, {"Numpad7", PcKey::kKeypad7}, {"Numpad8", PcKey::kKeypad8},
    {"Numpad9", PcKey::kKeypad9}, {"NumpadDecimal", PcKey::kKeypadPeriod},
    {"PrintScreen", PcKey::kPrintScreen},
    // Browsers name the Pause key "Cancel" while Ctrl is held.
    {"Pause", PcKey::kPause}, {"Cancel", PcKey::kPause},
});

// With Num Lock off the keypad's keys are the cursor keys (the browser then names them by what
// they do, not by a digit). The keypad's 5 does nothing then.
constexpr std::array kKeypadAsCursor = std::to_array<std::pair<PcKey, std::optional<PcKey>>>({
    {PcKey::kKeypad0, PcKey::kInsert}, {PcKey::kKeypad1, PcKey::kEnd},
    {PcKey::kKeypad2, PcKey::kDown}, {PcKey::kKeypad3, PcKey::kPageDown},
    {PcKey::kKeypad4, PcKey::kLeft}, {PcKey::kKeypad5, std::nullopt},
    {PcKey::kKeypad6, PcKey::kRight}, {PcKey::kKeypad7, PcKey::kHome},
    {PcKey::kKeypad8, PcKey::kUp}, {PcKey::kKeypad9, PcKey::kPageUp},
    {PcKey::kKeypadPeriod, PcKey::kDelete},
});
// clang-format on

bool Printable(std::uint8_t character) { return character >= 0x20 && character < 0x7F; }

}  // namespace

std::optional<PcKey> PcKeyForCode(std::string_view code) {
  for (const CodeKey& entry : kCodeKeys) {
    if (entry.code == code) return entry.key;
  }
  return std::nullopt;
}

KeyEffect KeyDown(const BrowserKey& key) {
  // A key that stays the browser's still went down.
  constexpr KeyEffect kLeftToTheBrowser{.owned = false, .input = console::kUncodedKey};
  // Meta's combinations are the browser's and the desktop's.
  if (key.meta) return kLeftToTheBrowser;
  std::optional<PcKey> pc_key = PcKeyForCode(key.code);
  if (!pc_key) return kLeftToTheBrowser;
  // "Cancel" comes only with Ctrl held.
  const console::Modifiers held{key.shift, key.control || key.code == "Cancel", key.alt};
  const console::KeyChord chord = console::ChordOf(*pc_key, held);
  if (chord == console::KeyChord::kToggleFullScreen) {
    return {.owned = true, .input = std::nullopt, .toggle_full_screen = !key.repeat};
  }
  if (const auto signal = console::ChordInput(chord)) {
    KeyEffect effect{.owned = true, .input = std::nullopt};
    if (!key.repeat) effect.input = InputEvent{*signal, 0, 0};
    return effect;
  }
  if (key.typed == 0) {
    for (const auto& [keypad, cursor] : kKeypadAsCursor) {
      if (keypad != *pc_key) continue;
      if (!cursor) return kLeftToTheBrowser;
      pc_key = cursor;
      break;
    }
  }

  const std::uint8_t typed_code = key.typed == 0 ? 0 : picture::CodeFor(key.typed);
  console::Modifiers modifiers{key.shift, key.control, key.alt};
  if (key.alt_graph) {
    // The layout's third level typing a character the PC shows gives that character.
    if (typed_code != 0) {
      const std::uint8_t scan = console::PcKeyCodes(*pc_key, {key.shift, false, false}).scan;
      return {.owned = true, .input = InputEvent{InputKind::kKeyDown, typed_code, scan}};
    }
    // Without a character, the right Alt key is the PC's Alt, Alt+Enter included.
    modifiers = {key.shift, false, true};
    if (console::ChordOf(*pc_key, modifiers) == console::KeyChord::kToggleFullScreen) {
      return {.owned = true, .input = std::nullopt, .toggle_full_screen = !key.repeat};
    }
  }
  console::KeyCodes codes = console::PcKeyCodes(*pc_key, modifiers);
  // What gives nothing on the PC stays the browser's (Ctrl with a digit changes tabs).
  if (codes.character == 0 && codes.scan == 0) return kLeftToTheBrowser;
  if (!modifiers.control && !modifiers.alt && Printable(codes.character) && typed_code != 0) {
    codes.character = typed_code;
  }
  return {.owned = true, .input = InputEvent{InputKind::kKeyDown, codes.character, codes.scan}};
}

std::optional<InputEvent> KeyUp(std::string_view code) {
  const std::optional<PcKey> pc_key = PcKeyForCode(code);
  if (!pc_key) return std::nullopt;
  return InputEvent{InputKind::kKeyUp, 0, console::PcKeyCodes(*pc_key, {}).scan};
}

}  // namespace hosts::web
