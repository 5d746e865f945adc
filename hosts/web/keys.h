// The browser's keyboard in the console's PC terms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/host.h"
#include "console/pc_keys.h"

namespace hosts::web {

// The PC key in the place a KeyboardEvent.code names (the key's place, whatever the layout).
std::optional<console::PcKey> PcKeyForCode(std::string_view code);

// A KeyboardEvent as the page's listener reads it.
struct BrowserKey {
  std::string_view code;  // KeyboardEvent.code
  char32_t typed = 0;     // KeyboardEvent.key when it is one character, else 0
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool alt_graph = false;  // getModifierState("AltGraph"): the layout's third level
  bool meta = false;
  bool repeat = false;
};

// What a key going down does. A key the program does not own stays the browser's (Meta's
// shortcuts, keys the PC lacks), and still goes down for the console as console::kUncodedKey;
// one it owns is kept from the browser even when it does nothing, as a held Pause key repeating.
struct KeyEffect {
  bool owned = false;
  std::optional<console::InputEvent> input;
  bool toggle_full_screen = false;
};

// A key going down. A printable key's character is the one the user's layout typed, when the PC
// can show it; the scan code stays the PC table's.
KeyEffect KeyDown(const BrowserKey& key);

// A key being released.
std::optional<console::InputEvent> KeyUp(std::string_view code);

}  // namespace hosts::web
