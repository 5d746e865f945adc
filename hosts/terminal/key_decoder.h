// Turns the bytes a terminal sends for keys into PC keys: characters, control codes, and the
// escape sequences of cursor and function keys with xterm's modifier parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/pc_keys.h"

namespace hosts {

struct TerminalKey {
  // None for a character that no key of the US layout types.
  std::optional<console::PcKey> key;
  console::Modifiers modifiers;
  // When not 0, the character typed, in place of the one the PC table gives.
  std::uint8_t character = 0;
};

class KeyDecoder {
 public:
  void Feed(std::string_view bytes) { pending_.append(bytes); }

  // The next whole key, if one has arrived. A sequence that may still be coming is held back
  // until `wait_over` says nothing more came within the short wait: then a lone Escape is
  // Escape, and Escape with one more byte is Alt with that key.
  std::optional<TerminalKey> Next(bool wait_over = false);

  // Bytes are held back that may be the start of a longer sequence.
  bool Holding() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

// The codes the PC gives for a decoded key.
console::KeyCodes PcCodesOf(const TerminalKey& key);

}  // namespace hosts
