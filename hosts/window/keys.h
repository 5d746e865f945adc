// SDL's keyboard, mouse-free, in the console's PC terms.
#pragma once

#include <SDL.h>

#include <deque>
#include <optional>

#include "console/host.h"
#include "console/pc_keys.h"

namespace hosts::window {

// The PC key in the position of an SDL scan code (the key's place, whatever the layout).
std::optional<console::PcKey> PcKeyAt(SDL_Scancode scancode);

// What the window itself must do for an event, besides the input it gives the console.
enum class WindowAction : std::uint8_t { kNone, kToggleFullScreen, kRedraw };

// Turns SDL events into console input events. A printable key's character is taken from the
// text SDL reports right after the key (the user's layout), when the PC can show it; the scan
// code stays the PC table's.
class InputTranslator {
 public:
  WindowAction Translate(const SDL_Event& event, std::deque<console::InputEvent>& input);

 private:
  WindowAction KeyDown(const SDL_KeyboardEvent& key, std::deque<console::InputEvent>& input);
  void Text(const char* utf8, std::deque<console::InputEvent>& input);

  // The key whose typed text may still replace its character: the last one queued.
  struct AwaitingText {
    std::uint8_t us_character;  // what the US layout types with the same Shift
    bool alt_gr;                // right Alt held: a different text means AltGr typed it
  };
  std::optional<AwaitingText> awaiting_text_;
};

}  // namespace hosts::window
