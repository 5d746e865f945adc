#include "hosts/window/keys.h"

#include <string_view>

#include "hosts/common/utf8.h"
#include "hosts/picture/code_page.h"

namespace hosts::window {

namespace {

using console::InputEvent;
using console::InputKind;
using console::PcKey;

bool Printable(std::uint8_t character) { return character >= 0x20 && character < 0x7F; }

// The one character `utf8` holds, or 0 when it holds none or several.
char32_t SingleCharacter(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const Utf8Decoded decoded = DecodeUtf8(utf8);
  const bool single =
      decoded.status == Utf8Decoded::Status::kCharacter && decoded.length == utf8.size();
  return single ? decoded.character : 0;
}

}  // namespace

std::optional<PcKey> PcKeyAt(SDL_Scancode scancode) {
  switch (scancode) {
    // clang-format off
    case SDL_SCANCODE_ESCAPE: return PcKey::kEscape;
    case SDL_SCANCODE_F1: return PcKey::kF1;
    case SDL_SCANCODE_F2: return PcKey::kF2;
    case SDL_SCANCODE_F3: return PcKey::kF3;
    case SDL_SCANCODE_F4: return PcKey::kF4;
    case SDL_SCANCODE_F5: return PcKey::kF5;
    case SDL_SCANCODE_F6: return PcKey::kF6;
    case SDL_SCANCODE_F7: return PcKey::kF7;
    case SDL_SCANCODE_F8: return PcKey::kF8;
    case SDL_SCANCODE_F9: return PcKey::kF9;
    case SDL_SCANCODE_F10: return PcKey::kF10;
    case SDL_SCANCODE_F11: return PcKey::kF11;
    case SDL_SCANCODE_F12: return PcKey::kF12;
    case SDL_SCANCODE_GRAVE: return PcKey::kBackquote;
    case SDL_SCANCODE_1: return PcKey::k1;
    case SDL_SCANCODE_2: return PcKey::k2;
    case SDL_SCANCODE_3: return PcKey::k3;
    case SDL_SCANCODE_4: return PcKey::k4;
    case SDL_SCANCODE_5: return PcKey::k5;
    case SDL_SCANCODE_6: return PcKey::k6;
    case SDL_SCANCODE_7: return PcKey::k7;
    case SDL_SCANCODE_8: return PcKey::k8;
    case SDL_SCANCODE_9: return PcKey::k9;
    case SDL_SCANCODE_0: return PcKey::k0;
    case SDL_SCANCODE_MINUS: return PcKey::kMinus;
    case SDL_SCANCODE_EQUALS: return PcKey::kEquals;
    case SDL_SCANCODE_BACKSPACE: return PcKey::kBackspace;
    case SDL_SCANCODE_TAB: return PcKey::kTab;
    case SDL_SCANCODE_Q: return PcKey::kQ;
    case SDL_SCANCODE_W: return PcKey::kW;
    case SDL_SCANCODE_E: return PcKey::kE;
    case SDL_SCANCODE_R: return PcKey::kR;
    case SDL_SCANCODE_T: return PcKey::kT;
    case SDL_SCANCODE_Y: return PcKey::kY;
    case SDL_SCANCODE_U: return PcKey::kU;
    case SDL_SCANCODE_I: return PcKey::kI;
    case SDL_SCANCODE_O: return PcKey::kO;
    case SDL_SCANCODE_P: return PcKey::kP;
    case SDL_SCANCODE_LEFTBRACKET: return PcKey::kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return PcKey::kRightBracket;
    case SDL_SCANCODE_BACKSLASH: return PcKey::kBackslash;
    // The key left of Enter on other keyboards sits where the backslash key does.
    case SDL_SCANCODE_NONUSHASH: return PcKey::kBackslash;
    case SDL_SCANCODE_CAPSLOCK: return PcKey::kCapsLock;
    case SDL_SCANCODE_A: return PcKey::kA;
    case SDL_SCANCODE_S: return PcKey::kS;
    case SDL_SCANCODE_D: return PcKey::kD;
    case SDL_SCANCODE_F: return PcKey::kF;
    case SDL_SCANCODE_G: return PcKey::kG;
    case SDL_SCANCODE_H: return PcKey::kH;
    case SDL_SCANCODE_J: return PcKey::kJ;
    case SDL_SCANCODE_K: return PcKey::kK;
    case SDL_SCANCODE_L: return PcKey::kL;
    case SDL_SCANCODE_SEMICOLON: return PcKey::kSemicolon;
    case SDL_SCANCODE_APOSTROPHE: return PcKey::kQuote;
    case SDL_SCANCODE_RETURN: return PcKey::kEnter;
    case SDL_SCANCODE_LSHIFT: return PcKey::kLeftShift;
    case SDL_SCANCODE_Z: return PcKey::kZ;
    case SDL_SCANCODE_X: return PcKey::kX;
    case SDL_SCANCODE_C: return PcKey::kC;
    case SDL_SCANCODE_V: return PcKey::kV;
    case SDL_SCANCODE_B: return PcKey::kB;
    case SDL_SCANCODE_N: return PcKey::kN;
    case SDL_SCANCODE_M: return PcKey::kM;
    case SDL_SCANCODE_COMMA: return PcKey::kComma;
    case SDL_SCANCODE_PERIOD: return PcKey::kPeriod;
    case SDL_SCANCODE_SLASH: return PcKey::kSlash;
    case SDL_SCANCODE_RSHIFT: return PcKey::kRightShift;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return PcKey::kControl;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return PcKey::kAlt;
    case SDL_SCANCODE_SPACE: return PcKey::kSpace;
    case SDL_SCANCODE_INSERT: return PcKey::kInsert;
    case SDL_SCANCODE_DELETE: return PcKey::kDelete;
    case SDL_SCANCODE_HOME: return PcKey::kHome;
    case SDL_SCANCODE_END: return PcKey::kEnd;
    case SDL_SCANCODE_PAGEUP: return PcKey::kPageUp;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::kPageDown;
    case SDL_SCANCODE_UP: return PcKey::kUp;
    case SDL_SCANCODE_DOWN: return PcKey::kDown;
    case SDL_SCANCODE_LEFT: return PcKey::kLeft;
    case SDL_SCANCODE_RIGHT: return PcKey::kRight;
    case SDL_SCANCODE_NUMLOCKCLEAR: return PcKey::kNumLock;
    case SDL_SCANCODE_SCROLLLOCK: return PcKey::kScrollLock;
    case SDL_SCANCODE_KP_DIVIDE: return PcKey::kKeypadSlash;
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey::kKeypadStar;
    case SDL_SCANCODE_KP_MINUS: return PcKey::kKeypadMinus;
    case SDL_SCANCODE_KP_PLUS: return PcKey::kKeypadPlus;
    case SDL_SCANCODE_KP_ENTER: return PcKey::kKeypadEnter;
    case SDL_SCANCODE_KP_0: return PcKey::kKeypad0;
    case SDL_SCANCODE_KP_1: return PcKey::kKeypad1;
    case SDL_SCANCODE_KP_2: return PcKey::kKeypad2;
    case SDL_SCANCODE_KP_3: return PcKey::kKeypad3;
    case SDL_SCANCODE_KP_4: return PcKey::kKeypad4;
    case SDL_SCANCODE_KP_5: return PcKey::kKeypad5;
    case SDL_SCANCODE_KP_6: return PcKey::kKeypad6;
    case SDL_SCANCODE_KP_7: return PcKey::kKeypad7;
    case SDL_SCANCODE_KP_8: return PcKey::kKeypad8;
    case SDL_SCANCODE_KP_9: return PcKey::kKeypad9;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::kKeypadPeriod;
    case SDL_SCANCODE_PRINTSCREEN: return PcKey::kPrintScreen;
    case SDL_SCANCODE_PAUSE: return PcKey::kPause;
    default: return std::nullopt;
      // clang-format on
  }
}

WindowAction InputTranslator::Translate(const SDL_Event& event, std::deque<InputEvent>& input) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return KeyDown(event.key, input);
    case SDL_KEYUP:
      if (const auto key = PcKeyAt(event.key.keysym.scancode)) {
        awaiting_text_.reset();
        input.push_back({InputKind::kKeyUp, 0, console::PcKeyCodes(*key, {}).scan});
      }
      return WindowAction::kNone;
    case SDL_TEXTINPUT:
      Text(event.text.text, input);
      return WindowAction::kNone;
    case SDL_QUIT:
      awaiting_text_.reset();
      input.push_back({InputKind::kQuit, 0, 0});
      return WindowAction::kNone;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          return WindowAction::kRedraw;
        default:
          return WindowAction::kNone;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      return WindowAction::kRedraw;
    default:
      return WindowAction::kNone;
  }
}

WindowAction InputTranslator::KeyDown(const SDL_KeyboardEvent& key, std::deque<InputEvent>& input) {
  awaiting_text_.reset();
  const SDL_Scancode scancode = key.keysym.scancode;
  const Uint16 mod = key.keysym.mod;
  const console::Modifiers modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                                     (mod & KMOD_ALT) != 0};
  const auto pc_key = PcKeyAt(scancode);
  if (!pc_key) {
    input.push_back(console::kUncodedKey);
    return WindowAction::kNone;
  }
  const console::KeyChord chord = console::ChordOf(*pc_key, modifiers);
  if (chord == console::KeyChord::kToggleFullScreen) {
    return key.repeat == 0 ? WindowAction::kToggleFullScreen : WindowAction::kNone;
  }
  if (const auto signal = console::ChordInput(chord)) {
    if (key.repeat == 0) input.push_back({*signal, 0, 0});
    return WindowAction::kNone;
  }
  const console::KeyCodes codes = console::PcKeyCodes(*pc_key, modifiers);
  if (codes.character == 0 && codes.scan == 0) {
    input.push_back(console::kUncodedKey);
    return WindowAction::kNone;
  }
  input.push_back({InputKind::kKeyDown, codes.character, codes.scan});
  const bool left_alt = (mod & KMOD_LALT) != 0;
  const bool right_alt = (mod & KMOD_RALT) != 0;
  if (!modifiers.control && !left_alt) {
    const std::uint8_t us = console::PcKeyCodes(*pc_key, {modifiers.shift, false, false}).character;
    if (Printable(us)) awaiting_text_ = AwaitingText{us, right_alt};
  }
  return WindowAction::kNone;
}

void InputTranslator::Text(const char* utf8, std::deque<InputEvent>& input) {
  if (!awaiting_text_ || input.empty()) return;
  const AwaitingText awaiting = *awaiting_text_;
  awaiting_text_.reset();
  const std::uint8_t code = picture::CodeFor(SingleCharacter(utf8));
  if (code == 0) return;
  // Right Alt typing the key's own character is Alt; typing another is the layout's AltGr.
  if (awaiting.alt_gr && code == awaiting.us_character) return;
  input.back().character = code;
}

}  // namespace hosts::window
