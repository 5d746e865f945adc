// Turns the bytes a terminal sends for keys into PC keys: characters, control codes, and the
// escape sequences of cursor and function keys with xterm's modifier parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/pc_keys.h"

namespace hosts {

struct TerminalKey {
  // None for a character that no key of the US layout types.
  std::optional<console::PcKey> key;
  console::Modifiers modifiers;
  // When not 0, the character typed, in place of the one the PC table gives.
  std::uint8_t character = 0;
};

// What a terminal sends back when asked about itself, never a key: the primary device attributes,
// an answer of the kitty graphics protocol, the text area's size in pixels or a cell's.
struct TerminalAnswer {
  enum class Kind : std::uint8_t { kDeviceAttributes, kGraphics, kAreaPixels, kCellPixels };
  Kind kind = Kind::kDeviceAttributes;
  std::vector<int> numbers;  // the attributes; or height and width
  std::string text;          // a graphics answer's text after "G": "i=31;OK"

  bool operator==(const TerminalAnswer&) const = default;
};

class KeyDecoder {
 public:
  void Feed(std::string_view bytes) { pending_.append(bytes); }

  // While the terminal's answers are awaited, "ESC _" opens an application string (a graphics
  // answer) and "ESC P" a device control string, each running to its string terminator,
  // instead of being Alt with '_' or 'P'.
  void ExpectStrings(bool expect) { expect_strings_ = expect; }

  // The answers found among the keys so far, oldest first; taking them empties the list.
  std::vector<TerminalAnswer> TakeAnswers() { return std::exchange(answers_, {}); }

  // The next whole key, if one has arrived. A sequence that may still be coming is held back
  // until `wait_over` says nothing more came within the short wait: then a lone Escape is
  // Escape, and Escape with one more byte is Alt with that key.
  std::optional<TerminalKey> Next(bool wait_over = false);

  // Bytes are held back that may be the start of a longer sequence.
  bool Holding() const { return !pending_.empty(); }

 private:
  // Takes the answer in the whole sequence CSI `parameters` `final`; false when it is none.
  bool TakeAnswer(std::string_view parameters, char final);

  std::string pending_;
  bool expect_strings_ = false;
  std::vector<TerminalAnswer> answers_;
};

// The codes the PC gives for a decoded key.
console::KeyCodes PcCodesOf(const TerminalKey& key);

}  // namespace hosts
